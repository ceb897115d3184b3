#pragma once

// Streams live audio to ElevenLabs' realtime speech-to-text service and turns
// its partial and committed transcripts into chunks: committed texts are
// joined in arrival order and yielded final; a partial is yielded, not final,
// after the committed text so far. When the audio ends it sends a final
// commit, gives the service 2 s to answer, then disconnects and ends the
// stream. Service errors end the stream with apiError, authenticationFailed or
// quotaExceeded. Files are not supported. A consumer that stops reading ends
// nothing: the session lasts as long as the audio. Main thread.

#include "ElevenLabs/ElevenLabsRealtimeClient.h"
#include "Foundation/Error.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <chrono>
#include <optional>

namespace velmora {

class ElevenLabsRecognizerError : public Error {
public:
    enum class Kind { apiError, authenticationFailed, quotaExceeded, fileTranscriptionNotSupported, connectionFailed };
    static ElevenLabsRecognizerError apiError(QString message);
    static ElevenLabsRecognizerError authenticationFailed(QString message);
    static ElevenLabsRecognizerError quotaExceeded(QString message);
    static ElevenLabsRecognizerError fileTranscriptionNotSupported();
    static ElevenLabsRecognizerError connectionFailed();
    Kind kind() const { return m_kind; }

private:
    ElevenLabsRecognizerError(Kind kind, QString text) : Error(std::move(text)), m_kind(kind) {}
    Kind m_kind;
};

class ElevenLabsRealtimeSpeechRecognizer : public TranscriptionPipelineProtocol {
public:
    using Headers = ElevenLabsRealtimeClient::Headers;

    // endpoint, when given, replaces the configuration's.
    explicit ElevenLabsRealtimeSpeechRecognizer(
        QString apiKey, std::optional<QString> endpoint = std::nullopt, std::optional<Headers> extraHeaders = std::nullopt,
        ElevenLabsRealtimeConfiguration configuration = ElevenLabsRealtimeConfiguration::recognizerDefault());

    QCoro::Task<SpeechChunkStream> transcribe(QString file, std::stop_token stop = {}) override;
    QCoro::Task<SpeechChunkStream> streaming(AudioBufferStream audio, std::stop_token stop = {}) override;
    void setFileSavedCallback(FileSavedCallback callback) override { m_fileSavedCallback = std::move(callback); }

    const ElevenLabsRealtimeConfiguration &configuration() const { return m_configuration; }
    // How long the service is given after the final commit (2 s; tests shorten it).
    void setDrainTime(std::chrono::milliseconds drain) { m_drain = drain; }

private:
    QString m_apiKey;
    ElevenLabsRealtimeConfiguration m_configuration;
    std::optional<Headers> m_extraHeaders;
    FileSavedCallback m_fileSavedCallback; // records no file, never called
    std::chrono::milliseconds m_drain{2000};
};

} // namespace velmora
