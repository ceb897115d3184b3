#pragma once

// A verification suite for one provider and one model: each check sends a
// fixed, known request through a client's public interface, reads the whole
// reply and tests it against fixed expectations (the tool called with the
// right arguments, a known answer, reasoning present or absent, token usage
// within bounds). A check that returns passed; the first broken expectation
// throws HealthCheckError naming it and what was found. Failures of the
// client itself pass through unchanged. Nothing in the application calls it:
// it is for whoever verifies a provider.
//
// The checks keep no state. A client handed to a check must outlive it.

#include "LLMClients/ChatCompletionsRequest.h"
#include "LLMClients/HealthCheck/HealthCheckError.h"
#include "LLMClients/ImageClient.h"
#include "LLMClients/LLMClient.h"
#include "LLMClients/StreamChunk.h"
#include "OpenAISDK/TranscriptionTypes.h"

#include <QByteArray>

#include <cstdint>
#include <optional>

namespace velmora {

class OpenAITranscriptionClient;

class HealthCheck {
public:
    using ThinkingEffort = ChatCompletionsRequest::ThinkingEffort;

    // Throws invalidUsage unless usage is present with prompt and completion
    // counts above 0 and below the (exclusive) bounds.
    static void validateUsage(const std::optional<StreamUsage> &usage, std::int64_t maxPromptTokens,
                              std::int64_t maxCompletionTokens);

    // The get-weather tool is called for Shanghai, and the reply to its result
    // mentions the weather.
    static QCoro::Task<> testToolCall(LLMClient &client, QString model, std::optional<double> temperature, bool checkUsage);
    // The current-time tool is called, and the reply to its result tells the time.
    static QCoro::Task<> testTimeToolCall(LLMClient &client, QString model, std::optional<double> temperature,
                                          bool checkUsage);
    // A short exchange gets a reply of at least two characters.
    static QCoro::Task<> testChat(LLMClient &client, QString model, std::int64_t maxTokens, std::optional<double> temperature,
                                  std::optional<ThinkingEffort> thinkingEffort, bool checkUsage);
    // Asked without a thinking effort, the reply carries no reasoning.
    static QCoro::Task<> testNoReasoning(LLMClient &client, QString model, std::int64_t maxTokens,
                                         std::optional<double> temperature, bool checkUsage);
    // Asked a riddle, the reply carries reasoning, whoever the provider is.
    static QCoro::Task<> testReasoning(LLMClient &client, QString model, std::optional<ThinkingEffort> thinkingEffort,
                                       std::int64_t maxTokens, std::optional<double> temperature, bool checkUsage);
    // The sentence in the picture is read back.
    static QCoro::Task<> testImageUnderstanding(LLMClient &client, QString model, QByteArray imageData, bool requireReasoning,
                                                std::optional<double> temperature, bool checkUsage);
    // A recording is transcribed into a done message with plausible usage;
    // returns the last done message.
    static QCoro::Task<TranscriptionStreamDone> testTranscription(const OpenAITranscriptionClient &client, QString model,
                                                                  QByteArray audioData, QString fileName,
                                                                  std::optional<QString> language,
                                                                  std::optional<QString> expectedText);
    // The recording shipped with the module, which says "nice to meet you".
    static QCoro::Task<TranscriptionStreamDone> testDefaultTranscription(const OpenAITranscriptionClient &client, QString model);
    // At least one image comes back, and the first is real base64.
    static QCoro::Task<> testImageGeneration(ImageClient &client, QString prompt, QString model);
    // Every streamed image is real base64, and at least one arrives.
    static QCoro::Task<> testStreamedImageGeneration(ImageClient &client, QString prompt, QString model);
    // The picture shipped with the module, which shows "hello world".
    static QCoro::Task<> testDefaultImageUnderstanding(LLMClient &client, QString model, bool requireReasoning);
    // A system prompt is followed: the typo is corrected.
    static QCoro::Task<> testSystemPrompt(LLMClient &client, QString model, std::optional<double> temperature,
                                          bool checkUsage);
    // The provider's own search finds the expected text; returns the last chunk.
    static QCoro::Task<StreamChunk> testServerSearch(LLMClient &client, QString model, QString query, QString expectedText,
                                                     bool checkUsage);
};

// The test files shipped with the module: a picture reading "hello world" and
// a recording of "nice to meet you". Throw requirementFailed when missing.
QByteArray loadDefaultTestImage();
QByteArray loadDefaultTestAudio();

} // namespace velmora
