/*
 * Runs a trial transcription over a realtime session and turns the outcome into either the text or
 * an exception. A detached reader coroutine writes what the service sends into a shared
 * CheckState, while check() sleeps for fixed times and then looks at that state. The order is
 * connect, take the message stream, wait for the session, send the audio, wait for the commit,
 * stop the reader and disconnect. The sample loader is process-wide and guarded by a mutex.
 */
#include "ElevenLabs/ElevenLabsHealthChecker.h"

#include "Threading/Cancellation.h"

#include <QDebug>

#include <QCoro/QCoroTimer>

#include <mutex>

namespace velmora {

ElevenLabsHealthCheckError ElevenLabsHealthCheckError::audioConversionFailed(QString message)
{
    return {Kind::audioConversionFailed, QStringLiteral("Audio conversion failed: ") + message};
}

ElevenLabsHealthCheckError ElevenLabsHealthCheckError::apiError(QString message)
{
    return {Kind::apiError, QStringLiteral("API error: ") + message};
}

ElevenLabsHealthCheckError ElevenLabsHealthCheckError::testAudioNotFound()
{
    return {Kind::testAudioNotFound, QStringLiteral("Built-in test audio file not found")};
}

ElevenLabsHealthCheckError ElevenLabsHealthCheckError::sessionNotStarted()
{
    return {Kind::sessionNotStarted, QStringLiteral("Session did not start")};
}

ElevenLabsHealthCheckError ElevenLabsHealthCheckError::noTranscriptionReceived()
{
    return {Kind::noTranscriptionReceived, QStringLiteral("No transcription received from service")};
}

namespace {

// A function-local static exists from its first use, so a loader can be installed even during
// static initialisation of another source file.
std::mutex &loaderMutex()
{
    static std::mutex mutex;
    return mutex;
}

ElevenLabsHealthChecker::SampleLoader &loader()
{
    static ElevenLabsHealthChecker::SampleLoader installed;
    return installed;
}

void checkLog(const QString &line)
{
    qInfo().noquote() << line;
}

// Shared by check() and readMessages(). It has no lock, so both coroutines must be resumed on the
// same thread.
struct CheckState {
    bool sessionStarted = false;
    QStringList committedTranscripts;
    std::exception_ptr receivedError;
    bool readerStopped = false;
};

QCoro::Task<> readMessages(ElevenLabsRealtimeClient::MessageStream messages, std::shared_ptr<CheckState> state)
{
    for (;;) {
        std::optional<ServerMessage> message;
        try {
            message = co_await messages.next();
        } catch (...) {
            // Closing the socket can itself end the stream with an error; once check() has set
            // readerStopped, that error is not recorded.
            if (state->readerStopped)
                co_return;
            checkLog(QStringLiteral("❌ Message loop error: ") + errorMessage(std::current_exception()));
            state->receivedError = std::current_exception();
            co_return;
        }
        if (!message || state->readerStopped)
            co_return;
        std::visit(
            [&](const auto &m) {
                using T = std::decay_t<decltype(m)>;
                if constexpr (std::is_same_v<T, SessionStarted>) {
                    checkLog(QStringLiteral("✅ Session started"));
                    state->sessionStarted = true;
                } else if constexpr (std::is_same_v<T, PartialTranscript>) {
                    // Partial text is only logged, so a session that yields nothing else ends in
                    // noTranscriptionReceived.
                    qDebug().noquote() << QStringLiteral("📝 Partial: ") + m.text;
                } else if constexpr (std::is_same_v<T, CommittedTranscript>) {
                    qDebug().noquote() << QStringLiteral("✅ Committed: ") + m.text;
                    state->committedTranscripts.append(m.text);
                } else if constexpr (std::is_same_v<T, CommittedTranscriptWithTimestamps>) {
                    qDebug().noquote() << QStringLiteral("✅ Committed with timestamps: ") + m.text;
                    state->committedTranscripts.append(m.text);
                } else if constexpr (std::is_same_v<T, ScribeError>) {
                    checkLog(QStringLiteral("❌ Error: ") + m.error);
                    // Reading goes on after a service error, and a later error replaces this one.
                    // The code comes from the message's type, as the message is read here for its
                    // text only.
                    state->receivedError = std::make_exception_ptr(ElevenLabsServiceError(0, m.error));
                } else if constexpr (std::is_same_v<T, ScribeAuthError>) {
                    checkLog(QStringLiteral("❌ Auth error: ") + m.error);
                    state->receivedError = std::make_exception_ptr(ElevenLabsServiceError(401, m.error));
                } else if constexpr (std::is_same_v<T, ScribeQuotaExceededError>) {
                    checkLog(QStringLiteral("❌ Quota exceeded: ") + m.error);
                    state->receivedError = std::make_exception_ptr(ElevenLabsServiceError(429, m.error));
                }
            },
            message->value);
    }
}

} // namespace

ElevenLabsHealthChecker::ElevenLabsHealthChecker(std::shared_ptr<ElevenLabsRealtimeClient> client, Timing timing)
    : m_client(std::move(client)), m_timing(timing)
{
}

void ElevenLabsHealthChecker::setSampleLoader(SampleLoader newLoader)
{
    std::lock_guard lock(loaderMutex());
    loader() = std::move(newLoader);
}

QCoro::Task<QString> ElevenLabsHealthChecker::check()
{
    SampleLoader load;
    {
        std::lock_guard lock(loaderMutex());
        // The loader is copied under the lock and called after it is released, so a slow loader
        // does not block setSampleLoader(), nor does one that calls it deadlock.
        load = loader();
    }
    const std::optional<QByteArray> sample = load ? load() : std::nullopt;
    if (!sample)
        throw ElevenLabsHealthCheckError::testAudioNotFound();
    co_return co_await check(*sample);
}

QCoro::Task<QString> ElevenLabsHealthChecker::check(QByteArray pcm)
{
    // Local copies keep the client alive and spare the coroutine any use of the checker's members
    // after it has been suspended.
    const std::shared_ptr<ElevenLabsRealtimeClient> client = m_client;
    const Timing timing = m_timing;
    auto state = std::make_shared<CheckState>();
    co_await client->connect();
    // The task is not awaited: QCoro starts it at once and it runs beside check(). The state is
    // passed as a shared_ptr because the reader may outlive this call.
    readMessages(client->messages(), state);
    auto finish = [&] {
        // The flag has to be set before disconnect(), or the reader could take the closing for a
        // failure.
        state->readerStopped = true;
        client->disconnect();
    };
    try {
        co_await QCoro::sleepFor(timing.sessionWait);
        // Tested before sessionStarted, so that a rejected key surfaces as the service's error and
        // not as sessionNotStarted.
        if (state->receivedError)
            std::rethrow_exception(state->receivedError);
        if (!state->sessionStarted)
            throw ElevenLabsHealthCheckError::sessionNotStarted();
        constexpr qsizetype chunkBytes = 32768;
        // For 70000 bytes the chunks are 0-32768, 32768-65536 and 65536-70000, and only the last
        // carries commit=true. Empty PCM sends nothing, not even a commit.
        for (qsizetype offset = 0; offset < pcm.size(); offset += chunkBytes) {
            const qsizetype end = std::min(offset + chunkBytes, pcm.size());
            const bool commit = end == pcm.size();
            co_await client->sendAudio(pcm.mid(offset, end - offset), commit);
            checkLog(QStringLiteral("📤 Sent chunk %1-%2, commit=%3").arg(offset).arg(end).arg(commit ? "true" : "false"));
            co_await QCoro::sleepFor(timing.chunkPause);
        }
        checkLog(QStringLiteral("⏳ Waiting for VAD commit..."));
        // The wait is not cut short when a transcript arrives. With the default timing, three
        // chunks make a check last at least 2000 + 3 * 50 + 8000 = 10150 ms.
        co_await QCoro::sleepFor(timing.commitWait);
        checkLog(QStringLiteral("⏱️ Wait complete, checking results..."));
        checkLog(QStringLiteral("   Committed transcripts: %1").arg(state->committedTranscripts.size()));
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // Covers errors that came in while sending or waiting; an error wins even if some text was
    // committed.
    if (state->receivedError)
        std::rethrow_exception(state->receivedError);
    if (!state->committedTranscripts.isEmpty())
        co_return state->committedTranscripts.join(QLatin1Char(' '));
    throw ElevenLabsHealthCheckError::noTranscriptionReceived();
}

} // namespace velmora
