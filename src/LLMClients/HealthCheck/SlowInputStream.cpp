/*
 * Paces a block of bytes so that a consumer receives them over a set time. Each read works out
 * when the bytes already delivered were due, sleeps until then, and passes the request on to the
 * wrapped in-memory stream. The status gates everything: reads work only between open and the
 * first end, failure or close.
 */
#include "LLMClients/HealthCheck/SlowInputStream.h"

#include <QCoreApplication>

#include <cstdio>
#include <thread>

namespace velmora {

SlowInputStream::SlowInputStream(QByteArray data, double totalDuration)
    : SlowInputStream(std::move(data), totalDuration, [] { return std::chrono::steady_clock::now(); },
                      [](std::chrono::duration<double> wait) { std::this_thread::sleep_for(wait); })
{
}

// The start time is taken by calling the stored clock, so m_clock must stay declared before
// m_startTime. Time spent before open counts towards the pacing.
SlowInputStream::SlowInputStream(QByteArray data, double totalDuration, Clock clock, Sleep sleep)
    : m_underlying(data), m_totalDuration(totalDuration), m_clock(std::move(clock)), m_sleep(std::move(sleep)),
      m_startTime(m_clock()), m_dataSize(data.size())
{
}

void SlowInputStream::open()
{
    // A closed or finished stream cannot be opened again.
    if (m_status != Status::notOpen)
        return;
    m_underlying.open();
    m_status = Status::open;
}

void SlowInputStream::close()
{
    m_underlying.close();
    m_status = Status::closed;
}

qint64 SlowInputStream::read(char *buffer, qint64 maxLength)
{
    if (m_status != Status::open)
        return -1;
    // Not a number when there are no bytes at all: then nothing waits.
    const double due = double(m_bytesRead) / double(m_dataSize) * m_totalDuration;
    // With 1000 bytes over 10 seconds and 250 delivered, the next read is due at 2.5 s; asked at 2
    // s, it sleeps 0.5 s. The first read is due at 0 and does not wait.
    const double elapsed = std::chrono::duration<double>(m_clock() - m_startTime).count();
    if (due - elapsed > 0)
        m_sleep(std::chrono::duration<double>(due - elapsed));
    const qint64 count = m_underlying.read(buffer, maxLength);
    if (count < 0) {
        m_error = m_underlying.streamError().value_or(QStringLiteral("The bytes could not be read."));
        m_status = Status::error;
        return count;
    }
    // The end is found by a further read, which is itself held back until the full duration has
    // passed. Later reads return -1, as the status is no longer open.
    if (count == 0) {
        m_status = Status::atEnd;
        std::printf("[SlowInputStream] %s\n",
                    QCoreApplication::translate("SlowInputStream", "All data read").toUtf8().constData());
        std::fflush(stdout);
        return 0;
    }
    m_bytesRead += count;
    // Bytes have arrived here, so the size is not zero.
    const double percent = double(m_bytesRead) / double(m_dataSize) * 100;
    const QString line = QCoreApplication::translate("SlowInputStream", "Read %1 bytes (total: %2/%3, %4%)")
                             .arg(count)
                             .arg(m_bytesRead)
                             .arg(m_dataSize)
                             .arg(percent, 0, 'f', 1);
    std::printf("[SlowInputStream] %s\n", line.toUtf8().constData());
    std::fflush(stdout);
    return count;
}

} // namespace velmora
