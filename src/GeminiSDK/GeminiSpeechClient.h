#pragma once

// Text to speech through the Gemini generateContent protocol: an AUDIO reply
// asked of a speech-capable model, whole or in chunks, over a GeminiClient.

#include "GeminiSDK/GeminiClient.h"

namespace velmora {

class GeminiSpeechClient {
public:
    explicit GeminiSpeechClient(GeminiClient client) : m_client(std::move(client)) {}

    // "Zephyr", "Puck", "Charon", "Kore", "Fenrir", "Leda", "Orus", "Aoede", "Callirrhoe", "Autonoe".
    static const QStringList &voices();
    static QString defaultVoice() { return QStringLiteral("Kore"); }

    const GeminiClient &client() const { return m_client; }

    // The bytes of the first inline data (candidates and parts in order) that
    // decodes as base64; GeminiClientError(streamError) "No audio data in
    // response" when none does. 100 s to answer.
    QCoro::Task<QByteArray> speech(QString model, std::optional<QString> voice, QString text,
                                   std::optional<QString> instructions) const;
    // Every inline data part of the streamed reply, decoded, as one chunk.
    QCoro::Task<EventChannel<QByteArray>> streamSpeech(QString model, std::optional<QString> voice, QString text,
                                                       std::optional<QString> instructions) const;

    static GeminiGenerateContentRequest makeRequest(const std::optional<QString> &voice, const QString &text,
                                                    const std::optional<QString> &instructions);

private:
    GeminiClient m_client;
};

} // namespace velmora
