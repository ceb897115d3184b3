/*
 * Runs a periodic job as a coroutine on the caller's thread. start() launches loop(), which
 * alternates runIfNeeded() with a sleep on the clock until its stop token fires or the service is
 * gone. runIfNeeded() asks shouldRun(), awaits perform() and records the time only when the run
 * counted, so a failed run stays due at the next wake-up.
 */
#include "Velmora/AppShell/BaseCronService.h"

#include "Foundation/Error.h"
#include "Threading/Cancellation.h"

#include <QPointer>

namespace velmora {

BaseCronService::BaseCronService(double intervalSeconds, std::shared_ptr<CronClock> clock, QObject *parent)
    : QObject(parent), m_interval(intervalSeconds), m_clock(clock ? std::move(clock) : CronClock::system())
{
}

BaseCronService::~BaseCronService()
{
    stop();
}

const Logger &BaseCronService::logger()
{
    static const Logger log(QStringLiteral("CronService"));
    return log;
}

QCoro::Task<bool> BaseCronService::perform()
{
    throw Error(QStringLiteral("Subclass must override perform()"));
    co_return false;
}

bool BaseCronService::shouldRun() const
{
    // With an interval of 60, a run counted 59.5 seconds ago gives false; at exactly 60 it is due.
    if (!m_lastRunTime)
        return true;
    const double elapsed = double(m_lastRunTime->msecsTo(m_clock->currentDate())) / 1000.0;
    return elapsed >= m_interval;
}

std::chrono::milliseconds BaseCronService::delayBeforeNextRun() const
{
    return std::chrono::milliseconds(qint64(m_interval * 1000.0));
}

void BaseCronService::start()
{
    if (m_cronTask)
        return;
    // Set before loop() is called, because the coroutine runs at once up to its first suspension,
    // and a start() from within perform() must find it.
    m_cronTask.emplace();
    loop(QPointer<BaseCronService>(this), m_clock, m_cronTask->get_token());
}

void BaseCronService::stop()
{
    if (!m_cronTask)
        return;
    m_cronTask->request_stop();
    m_cronTask.reset();
}

// Static, with its own clock and token, since the coroutine can outlive the service.
QCoro::Task<> BaseCronService::loop(QPointer<BaseCronService> service, std::shared_ptr<CronClock> clock,
                                    std::stop_token token)
{
    if (!service)
        co_return;
    co_await service->runIfNeeded();
    for (;;) {
        if (token.stop_requested() || !service)
            co_return;
        try {
            QCoro::Task<> sleeping = clock->sleep(service->delayBeforeNextRun(), token);
            co_await sleeping;
        } catch (...) {
            co_return; // stopped during the sleep: end quietly
        }
        if (token.stop_requested() || !service)
            co_return;
        co_await service->runIfNeeded();
    }
}

QCoro::Task<> BaseCronService::runIfNeeded()
{
    if (m_isRunning || !shouldRun())
        co_return;
    m_isRunning = true;
    QPointer<BaseCronService> self(this);
    std::exception_ptr failure;
    bool counted = false;
    m_reportedFailure.reset();
    try {
        counted = co_await perform();
    } catch (...) {
        failure = std::current_exception();
    }
    // The service may have been destroyed during the await, so no member is touched before this
    // check.
    if (!self)
        co_return;
    // A cancelled run is not logged and leaves the last run time unchanged.
    if (failure && !isCancellation(failure))
        VLOG_WARNING(logger(), QStringLiteral("Task failed: ") + errorMessage(failure));
    else if (m_reportedFailure)
        VLOG_WARNING(logger(), QStringLiteral("Task failed: ") + *m_reportedFailure);
    else if (counted)
        m_lastRunTime = m_clock->currentDate();
    m_isRunning = false;
    Q_EMIT runFinished();
}

} // namespace velmora
