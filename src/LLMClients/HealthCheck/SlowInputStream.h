#pragma once

// Bytes delivered no faster than evenly over a total duration, for trying how
// a consumer copes with a slow upload (a recording that arrives as it is
// spoken, say). A read asked for early waits, on the reading thread, until
// the share of the duration that matches the bytes already delivered has
// passed, measured from construction. Each read that delivers bytes, and the
// end, is reported on standard output. Meant to be polled from a thread of
// its own: a read may sleep.

#include "OpenAISDK/InputStream.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <optional>

namespace velmora {

class SlowInputStream : public InputStream {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    using Sleep = std::function<void(std::chrono::duration<double>)>;

    SlowInputStream(QByteArray data, double totalDuration);
    // With the clock and sleep given (tests give their own).
    SlowInputStream(QByteArray data, double totalDuration, Clock clock, Sleep sleep);

    Status streamStatus() const override { return m_status; }
    std::optional<QString> streamError() const override { return m_error; }
    bool hasBytesAvailable() const override { return m_underlying.hasBytesAvailable(); }
    // Opens the bytes once; later calls do nothing.
    void open() override;
    // Closes whatever the status.
    void close() override;
    // -1 unless open. Waits until bytesRead / dataSize × totalDuration seconds
    // after construction, then reads up to maxLength bytes.
    qint64 read(char *buffer, qint64 maxLength) override;

    qint64 bytesRead() const { return m_bytesRead; }

private:
    DataInputStream m_underlying;
    double m_totalDuration;
    Clock m_clock;
    Sleep m_sleep;
    std::chrono::steady_clock::time_point m_startTime;
    qint64 m_dataSize;
    qint64 m_bytesRead = 0;
    Status m_status = Status::notOpen;
    std::optional<QString> m_error;
};

} // namespace velmora
