/*
 * Turns text into speech through the SDK's speech client. Both speech() and streamSpeech() first
 * resolve the endpoint from the protocol side of the same object, then build one and the same kind
 * of request with speechRequest(). They differ in the last step: speakThrough awaits the whole
 * audio, while streamThrough awaits only the channel that delivers it in pieces.
 */
#include "LLMClients/MediaClients/OpenAICompatibleSpeechAdapter.h"

#include "LLMClients/MediaClients/MediaEndpoint.h"
#include "OpenAISDK/OpenAISpeechClient.h"

namespace velmora {

namespace {

// Only an absent voice is replaced by the default: nullopt sends "alloy", "nova" sends "nova".
// Absent instructions stay absent in the request.
OpenAISpeechRequest speechRequest(QString model, std::optional<QString> voice, QString text,
                                  std::optional<QString> instructions)
{
    OpenAISpeechRequest request;
    request.model = std::move(model);
    // An empty voice is the caller's choice and goes as it is.
    request.voice = voice ? std::move(*voice) : QString::fromUtf16(OpenAICompatibleSpeechAdapter::defaultVoice);
    request.input = std::move(text);
    request.speed = 1.0;
    request.responseFormat = OpenAISpeechResponseFormat::mp3;
    request.instructions = std::move(instructions);
    return request;
}

// Takes the endpoint and the request by value, so the transfer needs nothing from the adapter once
// it has begun.
QCoro::Task<QByteArray> speakThrough(MediaEndpoint endpoint, OpenAISpeechRequest request)
{
    const OpenAISpeechClient sdk(std::move(endpoint.url), std::move(endpoint.headers));
    auto pending = sdk.speech(std::move(request));
    co_return co_await std::move(pending);
}

// The SDK's channel is passed on unchanged, since its elements already have the type the caller
// expects; no forwarding coroutine is needed as it is for images.
QCoro::Task<EventChannel<QByteArray>> streamThrough(MediaEndpoint endpoint, OpenAISpeechRequest request)
{
    const OpenAISpeechClient sdk(std::move(endpoint.url), std::move(endpoint.headers));
    auto pending = sdk.streamSpeech(std::move(request));
    co_return co_await std::move(pending);
}

} // namespace

// A fixed list that sends nothing to the provider. Requests are not checked against it, so a voice
// missing here is still sent as given.
QStringList OpenAICompatibleSpeechAdapter::voices() const
{
    return {QStringLiteral("alloy"), QStringLiteral("ash"),  QStringLiteral("ballad"), QStringLiteral("coral"),
            QStringLiteral("echo"),  QStringLiteral("fable"), QStringLiteral("onyx"),  QStringLiteral("nova"),
            QStringLiteral("sage"),  QStringLiteral("shimmer"), QStringLiteral("verse")};
}

QCoro::Task<QByteArray> OpenAICompatibleSpeechAdapter::speech(QString model, std::optional<QString> voice, QString text,
                                                              std::optional<QString> instructions)
{
    // The object must also derive from OpenAICompatibleProtocol, otherwise the cast throws
    // std::bad_cast. model is read here and moved only in the following statement, so the two must
    // keep their order.
    MediaEndpoint endpoint =
        mediaEndpoint(dynamic_cast<const OpenAICompatibleProtocol &>(*this), OpenAIEndpoint::createSpeech, model);
    auto pending = speakThrough(std::move(endpoint), speechRequest(std::move(model), std::move(voice), std::move(text),
                                                                   std::move(instructions)));
    co_return co_await std::move(pending);
}

QCoro::Task<EventChannel<QByteArray>> OpenAICompatibleSpeechAdapter::streamSpeech(QString model,
                                                                                  std::optional<QString> voice,
                                                                                  QString text,
                                                                                  std::optional<QString> instructions)
{
    // Same order as in speech(): a refused URL or key ends the call before any SDK client is made.
    MediaEndpoint endpoint =
        mediaEndpoint(dynamic_cast<const OpenAICompatibleProtocol &>(*this), OpenAIEndpoint::createSpeech, model);
    auto pending = streamThrough(std::move(endpoint), speechRequest(std::move(model), std::move(voice), std::move(text),
                                                                    std::move(instructions)));
    co_return co_await std::move(pending);
}

} // namespace velmora
