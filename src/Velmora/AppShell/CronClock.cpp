/*
 * Implements the production clock for Linux. A sleep arms a one-shot timer descriptor, a socket
 * notifier on the thread's event loop sees it expire, and a channel carries that event to the
 * waiting coroutine. Descriptor and notifier live inside the coroutine, so a sleep that ends by
 * expiry or by cancellation releases both.
 */
#include "Velmora/AppShell/CronClock.h"

#include "Foundation/Error.h"
#include "Threading/EventChannel.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Not copyable, since two owners would close the same descriptor twice.
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

class BootTimeClock final : public CronClock {
public:
    QDateTime currentDate() const override { return QDateTime::currentDateTimeUtc(); }

    QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token token) override
    {
        // A token that has already fired ends the call before a descriptor is opened.
        throwIfCancelled(token);
        FileDescriptor fd(::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC));
        if (fd.get() < 0)
            throw Error(QStringLiteral("Cannot create a boot-time timer: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));

        // A zero it_value would disarm the timer; the shortest sleep is one nanosecond.
        const auto ns = std::max<std::int64_t>(std::chrono::nanoseconds(duration).count(), 1);
        itimerspec spec{};
        // tv_nsec must stay below one second, hence the split: 1500 ms gives 1 s and 500,000,000
        // ns. it_interval stays zero, so the timer fires once.
        spec.it_value.tv_sec = time_t(ns / 1'000'000'000);
        spec.it_value.tv_nsec = long(ns % 1'000'000'000);
        if (::timerfd_settime(fd.get(), 0, &spec, nullptr) != 0)
            throw Error(QStringLiteral("Cannot arm a boot-time timer: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));

        auto [channel, producer] = EventChannel<bool>::create();
        {
            // The inner scope destroys the notifier before fd closes, so it never watches a closed
            // descriptor.
            QSocketNotifier notifier(fd.get(), QSocketNotifier::Read);
            const int raw = fd.get();
            QObject::connect(&notifier, &QSocketNotifier::activated, &notifier, [raw, producer] {
                std::uint64_t expirations = 0;
                // Reading resets the timer's readable state. No value is sent; ending the channel
                // is what wakes the sleeper.
                if (::read(raw, &expirations, sizeof expirations) == sizeof expirations)
                    producer.finish();
            });
            co_await channel.next(token); // throws Cancelled when token fires
        }
    }
};

} // namespace

std::shared_ptr<CronClock> CronClock::system()
{
    static const std::shared_ptr<CronClock> clock = std::make_shared<BootTimeClock>();
    return clock;
}

} // namespace velmora
