#pragma once

#include <QDateTime>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <stop_token>

namespace velmora {

// The time source of periodic services: the wall clock for "when did the last
// run finish", and a sleep that keeps counting while the computer is suspended,
// so a four-hour period means four hours of real time, not of uptime.
class CronClock {
public:
    virtual ~CronClock() = default;

    virtual QDateTime currentDate() const = 0;
    // Resumes on the calling thread after duration; throws Cancelled as soon as
    // token is triggered.
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration, std::stop_token token) = 0;

    // The production clock: CLOCK_BOOTTIME through a timerfd watched by the
    // thread's event loop.
    static std::shared_ptr<CronClock> system();
};

} // namespace velmora
