#pragma once

// Shared by the media clients' tests: speech made by espeak-ng (so the
// uploads and answers carry real audio), and reading a whole stream.

#include "Foundation/Error.h"
#include "OpenAISDK/SdkTestSupport.h"
#include "Threading/EventChannel.h"
#include "support/Await.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <exception>

namespace velmora::test {

// WAV audio of the text spoken by espeak-ng (installed by scripts/setup.sh);
// empty, with a test failure, when it cannot be made.
inline QByteArray spokenWav(const QString &text)
{
    QProcess espeak;
    espeak.start(QStringLiteral("espeak-ng"), {QStringLiteral("--stdout"), QStringLiteral("-v"), QStringLiteral("en"), text});
    if (!espeak.waitForFinished(30000) || espeak.exitStatus() != QProcess::NormalExit || espeak.exitCode() != 0) {
        ADD_FAILURE() << "espeak-ng could not speak (run scripts/setup.sh): "
                      << espeak.readAllStandardError().toStdString();
        return {};
    }
    const QByteArray wav = espeak.readAllStandardOutput();
    EXPECT_TRUE(wav.startsWith("RIFF")) << "espeak-ng wrote no WAV";
    return wav;
}

// A call that gives a stream, read to its end: the values, and the failure
// of the call or of the stream.
template<typename T>
QCoro::Task<Drained<T>> readAll(QCoro::Task<EventChannel<T>> call)
{
    std::exception_ptr failure;
    try {
        EventChannel<T> channel = co_await std::move(call);
        co_return co_await drainTask(std::move(channel));
    } catch (...) {
        failure = std::current_exception();
    }
    Drained<T> out;
    out.error = failure;
    co_return out;
}

// The failure a call ends with, as the user reads it; empty when it succeeds.
template<typename T>
QString callFailure(QCoro::Task<T> call)
{
    try {
        await(std::move(call));
    } catch (const std::exception &e) {
        return errorMessage(e);
    }
    return {};
}

inline HttpScript eventStreamScript(const QByteArray &body)
{
    return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(body);
}

} // namespace velmora::test
