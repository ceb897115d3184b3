#pragma once

// Proves that a key for the realtime speech-to-text service works: opens a
// session through the given client, streams a short recording of speech
// ("nice to meet you", made with espeak-ng when the application is built)
// into it, waits for the service to commit it, and returns the committed
// text. The recording comes from the sample loader the speech code installs;
// without one (or without the sample) the check fails with testAudioNotFound
// and opens nothing.

#include "ElevenLabs/ElevenLabsRealtimeClient.h"
#include "Foundation/Error.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class ElevenLabsHealthCheckError : public Error {
public:
    enum class Kind { audioConversionFailed, apiError, testAudioNotFound, sessionNotStarted, noTranscriptionReceived };
    static ElevenLabsHealthCheckError audioConversionFailed(QString message);
    static ElevenLabsHealthCheckError apiError(QString message);
    static ElevenLabsHealthCheckError testAudioNotFound();
    static ElevenLabsHealthCheckError sessionNotStarted();
    static ElevenLabsHealthCheckError noTranscriptionReceived();
    Kind kind() const { return m_kind; }

private:
    ElevenLabsHealthCheckError(Kind kind, QString text) : Error(std::move(text)), m_kind(kind) {}
    Kind m_kind;
};

// A service error reported inside the session: domain "ElevenLabs", code 0
// (error), 401 (auth_error) or 429 (quota exceeded), the service's text.
class ElevenLabsServiceError : public Error {
public:
    ElevenLabsServiceError(int code, QString text) : Error(std::move(text)), m_code(code) {}
    static QString domain() { return QStringLiteral("ElevenLabs"); }
    int code() const { return m_code; }

private:
    int m_code;
};

// The pauses of a check: for the session, after each chunk, for the commit.
struct HealthCheckTiming {
    std::chrono::milliseconds sessionWait{2000};
    std::chrono::milliseconds chunkPause{50};
    std::chrono::milliseconds commitWait{8000};
};

class ElevenLabsHealthChecker {
public:
    using Timing = HealthCheckTiming;
    // The sample as 16 kHz mono signed 16-bit little-endian PCM; none when it
    // is missing.
    using SampleLoader = std::function<std::optional<QByteArray>()>;

    explicit ElevenLabsHealthChecker(std::shared_ptr<ElevenLabsRealtimeClient> client, Timing timing = {});

    // The committed transcripts of the built-in sample joined with one blank.
    QCoro::Task<QString> check();
    // The same with the caller's PCM (16 kHz mono Int16).
    QCoro::Task<QString> check(QByteArray pcm);

    static void setSampleLoader(SampleLoader loader);

private:
    std::shared_ptr<ElevenLabsRealtimeClient> m_client;
    Timing m_timing;
};

} // namespace velmora
