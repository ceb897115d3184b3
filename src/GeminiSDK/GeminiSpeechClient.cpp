/*
 * Turns text into audio by sending a generateContent request whose only asked-for modality is
 * AUDIO and decoding the base64 inline data of the reply. Both ways of asking build their request
 * in makeRequest. One awaits the whole reply and returns the first audio that decodes; the other
 * hands the reply stream to a background coroutine, which feeds decoded chunks into a channel the
 * caller reads.
 */
#include "GeminiSDK/GeminiSpeechClient.h"

#include "OpenAISDK/OpenAISpeechClient.h"

namespace velmora {

namespace {

using Reply = GeminiGenerateContentResponse;

// Takes both channel ends by value, so they live in the coroutine frame after the caller has
// returned.
QCoro::Task<> readAudio(EventChannel<Reply> replies, ChannelProducer<QByteArray> out)
{
    // Nobody awaits this task, so an exception must go out through the channel; otherwise the
    // reader would never learn of it.
    try {
        // The producer's stop token goes into the wait, so a stop on the output side also reaches
        // the reading of replies.
        while (std::optional<Reply> reply = co_await replies.next(out.stopToken())) {
            for (const auto &candidate : reply->candidates) {
                for (const auto &part : candidate.content.parts) {
                    if (!part.inlineData)
                        continue;
                    // Data that does not decode is skipped and the stream goes on.
                    if (std::optional<QByteArray> audio = decodeStrictBase64(part.inlineData->data.toLatin1()))
                        out.yield(std::move(*audio));
                }
            }
        }
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace

const QStringList &GeminiSpeechClient::voices()
{
    static const QStringList names{QStringLiteral("Zephyr"), QStringLiteral("Puck"),  QStringLiteral("Charon"),
                                   QStringLiteral("Kore"),   QStringLiteral("Fenrir"), QStringLiteral("Leda"),
                                   QStringLiteral("Orus"),   QStringLiteral("Aoede"),  QStringLiteral("Callirrhoe"),
                                   QStringLiteral("Autonoe")};
    return names;
}

GeminiGenerateContentRequest GeminiSpeechClient::makeRequest(const std::optional<QString> &voice, const QString &text,
                                                             const std::optional<QString> &instructions)
{
    GeminiGenerateContentRequest request;
    // Empty instructions count as none: the request then has no system instruction.
    if (instructions && !instructions->isEmpty())
        request.systemInstruction = GeminiSystemInstruction{{GeminiPart::text(*instructions)}};
    request.contents = {{QStringLiteral("user"), {GeminiPart::text(text)}}};
    GeminiGenerationConfig config;
    config.responseModalities = QStringList{QStringLiteral("AUDIO")};
    GeminiGenerationConfig::SpeechConfig speech;
    // Only an absent voice becomes "Kore"; a given name goes out as it stands, without a check
    // against voices().
    speech.voiceConfig = GeminiGenerationConfig::VoiceConfig{
        GeminiGenerationConfig::PrebuiltVoiceConfig{voice.value_or(defaultVoice())}};
    config.speechConfig = speech;
    request.generationConfig = config;
    return request;
}

QCoro::Task<QByteArray> GeminiSpeechClient::speech(QString model, std::optional<QString> voice, QString text,
                                                   std::optional<QString> instructions) const
{
    const Reply reply = co_await m_client.generateContent(std::move(model), makeRequest(voice, text, instructions),
                                                          std::chrono::seconds(100));
    for (const auto &candidate : reply.candidates) {
        for (const auto &part : candidate.content.parts) {
            if (!part.inlineData)
                continue;
            if (std::optional<QByteArray> audio = decodeStrictBase64(part.inlineData->data.toLatin1()))
                co_return *audio;
        }
    }
    throw GeminiClientError::streamError(QStringLiteral("No audio data in response"));
}

QCoro::Task<EventChannel<QByteArray>> GeminiSpeechClient::streamSpeech(QString model, std::optional<QString> voice,
                                                                       QString text,
                                                                       std::optional<QString> instructions) const
{
    // A failure to open the stream is thrown to the awaiting caller; a later one arrives through
    // the returned channel.
    EventChannel<Reply> replies = co_await m_client.streamGenerateContent(std::move(model), makeRequest(voice, text, instructions));
    auto [channel, producer] = EventChannel<QByteArray>::create();
    // Not awaited on purpose: the coroutine runs on by itself while the caller gets the channel at
    // once.
    readAudio(std::move(replies), std::move(producer));
    // A structured binding is not moved implicitly on return, hence the explicit move.
    co_return std::move(channel);
}

} // namespace velmora
