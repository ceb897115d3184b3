#pragma once

// Text to speech for an OpenAI-style vendor client: the SDK's speech client at
// the client's speech URL for the model, with the client's headers, made anew
// for every call; MP3 at normal speed, voice "alloy" unless one is given.

#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"
#include "LLMClients/SpeechClient.h"

namespace velmora {

class OpenAICompatibleSpeechAdapter : public SpeechClient {
public:
    // "alloy", "ash", "ballad", "coral", "echo", "fable", "onyx", "nova",
    // "sage", "shimmer", "verse".
    QStringList voices() const override;
    // The answer body (MP3) as it came.
    QCoro::Task<QByteArray> speech(QString model, std::optional<QString> voice, QString text,
                                   std::optional<QString> instructions) override;
    // The decoded payload of each server-sent event, as it arrives. Dropping
    // the stream stops the transfer.
    QCoro::Task<EventChannel<QByteArray>> streamSpeech(QString model, std::optional<QString> voice, QString text,
                                                       std::optional<QString> instructions) override;

    static constexpr char16_t defaultVoice[] = u"alloy";
};

} // namespace velmora
