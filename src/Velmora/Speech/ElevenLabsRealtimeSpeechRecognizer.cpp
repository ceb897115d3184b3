/*
 * Runs a live dictation as two coroutines on one connection. streaming creates the chunk stream
 * and starts session, which connects, starts receive and then sends the audio buffer by buffer.
 * receive turns server messages into chunks or a stream error. The two share a StreamState,
 * through which receive tells session to stop sending and session tells receive that the end is
 * intended.
 */
#include "Velmora/Speech/ElevenLabsRealtimeSpeechRecognizer.h"

#include <QDebug>

#include <QCoro/QCoroTimer>

namespace velmora {

ElevenLabsRecognizerError ElevenLabsRecognizerError::apiError(QString message)
{
    return {Kind::apiError, QStringLiteral("ElevenLabs API error: ") + message};
}

ElevenLabsRecognizerError ElevenLabsRecognizerError::authenticationFailed(QString message)
{
    return {Kind::authenticationFailed, QStringLiteral("ElevenLabs authentication failed: ") + message};
}

ElevenLabsRecognizerError ElevenLabsRecognizerError::quotaExceeded(QString message)
{
    return {Kind::quotaExceeded, QStringLiteral("ElevenLabs quota exceeded: ") + message};
}

ElevenLabsRecognizerError ElevenLabsRecognizerError::fileTranscriptionNotSupported()
{
    return {Kind::fileTranscriptionNotSupported,
            QStringLiteral("ElevenLabs Realtime API does not support file-based transcription. Only realtime streaming is "
                           "supported.")};
}

ElevenLabsRecognizerError ElevenLabsRecognizerError::connectionFailed()
{
    return {Kind::connectionFailed, QStringLiteral("Failed to connect to ElevenLabs service")};
}

namespace {

void realtimeLog(const QString &line)
{
    qInfo().noquote() << QStringLiteral("ElevenLabsRealtimeSpeechRecognizer: ") + line;
}

// Transcripts are the user's words: debug level only.
void realtimeText(const QString &line)
{
    qDebug().noquote() << QStringLiteral("ElevenLabsRealtimeSpeechRecognizer: ") + line;
}

// Held by shared_ptr because receive may still be waiting for a message when session has already
// returned.
struct StreamState {
    bool isConnected = false;
    bool hasError = false;
    bool receiving = true; // cleared to stop the receive task
    QString lastPartialText;
    QString committedText;
};

// Reads messages until the stream ends, throws, or session clears receiving. A normal end of
// messages does not finish the chunk stream; that is left to session. The client parameter is
// there to keep the connection object alive while this coroutine is suspended.
QCoro::Task<> receive(std::shared_ptr<ElevenLabsRealtimeClient> client, ElevenLabsRealtimeClient::MessageStream messages,
                      std::shared_ptr<StreamState> state, ChannelProducer<SpeechRecognizerChunk> out)
{
    for (;;) {
        std::optional<ServerMessage> message;
        try {
            message = co_await messages.next();
        } catch (...) {
            // The server ended the session (a close frame, a dropped
            // connection) before it was done: the dictation ends with why.
            if (state->receiving && !state->hasError) {
                realtimeLog(QStringLiteral("Closed: ") + errorMessage(std::current_exception()));
                out.fail(std::current_exception());
                state->hasError = true;
            }
            co_return;
        }
        if (!message || !state->receiving)
            co_return;
        std::visit(
            [&](const auto &m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, SessionStarted>) {
                    realtimeLog(QStringLiteral("Session started: ") + m.sessionId);
                } else if constexpr (std::is_same_v<T, PartialTranscript>) {
                    // A partial replaces the previous partial and is not added to committedText.
                    // After the commit "Hello ", the partials "wor" and "worl" yield "Hello wor"
                    // and "Hello worl".
                    out.yield(SpeechRecognizerChunk{state->committedText + m.text, false});
                    state->lastPartialText = m.text;
                } else if constexpr (std::is_same_v<T, CommittedTranscript>
                                     || std::is_same_v<T, CommittedTranscriptWithTimestamps>) {
                    // Texts are joined without a separator, so any space between them has to come
                    // from the service. Committing "world" after "Hello " yields "Hello world" as
                    // final.
                    state->committedText += m.text;
                    out.yield(SpeechRecognizerChunk{state->committedText, true});
                    realtimeText((std::is_same_v<T, CommittedTranscript> ? QStringLiteral("Committed: ")
                                                                    : QStringLiteral("Committed with timestamps: "))
                            + m.text);
                } else if constexpr (std::is_same_v<T, ScribeError>) {
                    realtimeLog(QStringLiteral("Error: ") + m.error);
                    out.fail(ElevenLabsRecognizerError::apiError(m.error));
                    // Failing the stream does not stop the microphone side. This flag does:
                    // session checks it when the next buffer arrives or the audio ends.
                    state->hasError = true;
                } else if constexpr (std::is_same_v<T, ScribeAuthError>) {
                    realtimeLog(QStringLiteral("Auth error: ") + m.error);
                    out.fail(ElevenLabsRecognizerError::authenticationFailed(m.error));
                    state->hasError = true;
                } else if constexpr (std::is_same_v<T, ScribeQuotaExceededError>) {
                    realtimeLog(QStringLiteral("Quota exceeded: ") + m.error);
                    out.fail(ElevenLabsRecognizerError::quotaExceeded(m.error));
                    state->hasError = true;
                }
            },
            message->value);
    }
    (void)client;
}

// Owns the sending side and the end of the connection. Each way out disconnects the client and
// either fails or finishes the chunk stream, so a consumer is not left waiting.
QCoro::Task<> session(std::shared_ptr<ElevenLabsRealtimeClient> client, AudioBufferStream audio,
                      ChannelProducer<SpeechRecognizerChunk> out, std::chrono::milliseconds drain)
{
    auto state = std::make_shared<StreamState>();
    auto failWith = [&](std::exception_ptr error) {
        realtimeLog(QStringLiteral("Error: ") + errorMessage(error));
        out.fail(error);
        client->disconnect();
    };
    try {
        co_await client->connect();
    } catch (...) {
        failWith(std::current_exception());
        co_return;
    }
    state->isConnected = true;
    realtimeLog(QStringLiteral("Connected to ElevenLabs WebSocket"));
    // The returned task is not awaited, so receive runs alongside the loop below. It starts only
    // after connect has succeeded and before any audio is sent, so early answers are not missed.
    receive(client, client->messages(), state, out);

    for (;;) {
        std::optional<CapturedAudioBuffer> element;
        try {
            element = co_await audio.next();
        } catch (...) {
            failWith(std::current_exception());
            co_return;
        }
        // Two kinds of end meet here: audio that has run out goes on to the final commit, while an
        // error from receive takes the short exit after the loop.
        if (!element || !state->isConnected || state->hasError)
            break;
        const AudioPCMBuffer *buffer = element->buffer.get();
        const std::int16_t *data = buffer ? buffer->int16ChannelData() : nullptr;
        // A buffer without 16-bit samples is skipped, not converted, and the session goes on.
        if (!data)
            continue;
        const int frames = buffer->frameLength();
        const int stride = buffer->stride();
        QByteArray payload(qsizetype(frames) * 2, Qt::Uninitialized);
        auto *out16 = reinterpret_cast<std::int16_t *>(payload.data());
        // Takes the first channel only. For interleaved stereo with stride 2, the samples L0 R0 L1
        // R1 become L0 L1. The payload has 2 bytes per frame, so 480 frames make 960 bytes.
        for (int i = 0; i < frames; ++i)
            out16[i] = data[std::size_t(i) * std::size_t(stride)];
        try {
            co_await client->sendAudio(payload, false);
        } catch (...) {
            failWith(std::current_exception());
            co_return;
        }
    }
    // The consumer already has the error from receive, so neither the commit nor the waiting time
    // is needed.
    if (state->hasError) {
        state->receiving = false;
        client->disconnect();
        out.finish();
        co_return;
    }
    try {
        // The empty payload carries only the commit flag, asking the service to finalize what it
        // has heard.
        co_await client->sendAudio(QByteArray(), true);
        realtimeLog(QStringLiteral("Sent final commit"));
        // receiving stays true during this wait, so transcripts answering the commit still reach
        // the consumer. The wait lasts the full drain time even if the answer comes sooner.
        co_await QCoro::sleepFor(drain);
    } catch (...) {
        failWith(std::current_exception());
        co_return;
    }
    // Cleared before disconnecting, so that receive takes the closing connection as intended and
    // does not fail the stream.
    state->receiving = false;
    client->disconnect();
    out.finish();
}

} // namespace

ElevenLabsRealtimeSpeechRecognizer::ElevenLabsRealtimeSpeechRecognizer(QString apiKey, std::optional<QString> endpoint,
                                                                       std::optional<Headers> extraHeaders,
                                                                       ElevenLabsRealtimeConfiguration configuration)
    : m_apiKey(std::move(apiKey)), m_configuration(std::move(configuration)), m_extraHeaders(std::move(extraHeaders))
{
    if (endpoint)
        m_configuration.endpoint = endpoint;
}

QCoro::Task<SpeechChunkStream> ElevenLabsRealtimeSpeechRecognizer::transcribe(QString, std::stop_token)
{
    throw ElevenLabsRecognizerError::fileTranscriptionNotSupported();
    // Not reached, but the co_return makes this function a coroutine, so the error arrives when
    // the task is awaited and not as a throw from the call itself.
    co_return SpeechChunkStream();
}

// Returns the stream without waiting for the connection, so a failed connect shows up as an error
// of the stream, not of this call. The stop token is ignored; ending the audio is how a caller
// ends the session.
QCoro::Task<SpeechChunkStream> ElevenLabsRealtimeSpeechRecognizer::streaming(AudioBufferStream audio, std::stop_token)
{
    auto [stream, producer] = SpeechChunkStream::create();
    auto client = std::make_shared<ElevenLabsRealtimeClient>(ElevenLabsRealtimeClient::AuthenticationMethod::apiKey(m_apiKey),
                                                             m_configuration, m_extraHeaders);
    // The task is dropped and session runs on by itself. It gets the client, audio, producer and
    // drain time as its own arguments, so it does not use the recognizer afterwards, and a later
    // setDrainTime affects only new sessions.
    session(std::move(client), std::move(audio), producer, m_drain);
    co_return std::move(stream);
}

} // namespace velmora
