#pragma once

#include "Foundation/Logger.h"
#include "Velmora/AppShell/CronClock.h"
#include "Velmora/AppShell/CronService.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// The base of periodic services, on the main thread. start() runs a loop that
// runs perform() at once when due, then sleeps and tries again, for as long as
// the service exists and is not stopped. Only a run that answered true sets
// lastRunTime (kept in memory only); a failing run is written to the log and
// never ends the loop.
class BaseCronService : public QObject, public CronService {
    Q_OBJECT
public:
    explicit BaseCronService(double intervalSeconds, std::shared_ptr<CronClock> clock = CronClock::system(),
                             QObject *parent = nullptr);
    ~BaseCronService() override;

    double interval() const override { return m_interval; }
    std::optional<QDateTime> lastRunTime() const override { return m_lastRunTime; }
    void setLastRunTime(std::optional<QDateTime> time) override { m_lastRunTime = std::move(time); }
    bool isRunning() const { return m_isRunning; }
    // True while a loop is started (between start() and stop()).
    bool hasCronTask() const { return m_cronTask.has_value(); }

    // Subclasses override it; the base fails with "Subclass must override perform()".
    QCoro::Task<bool> perform() override;
    // Due when no run has counted yet, or at least interval seconds have passed since.
    bool shouldRun() const override;
    // Starts the loop unless one runs already.
    void start() override;
    // Ends the loop, also in the middle of a sleep; lastRunTime is kept.
    void stop() override;

    // One guarded run: skipped while a run is in progress or when not due.
    QCoro::Task<> runIfNeeded();

    CronClock &clock() const { return *m_clock; }

Q_SIGNALS:
    // After every attempted run, counted or not (for observers and tests).
    void runFinished();

protected:
    // How long the loop sleeps before its next attempt; the interval unless a
    // subclass retries sooner after a failure.
    virtual std::chrono::milliseconds delayBeforeNextRun() const;
    // A run that fails without throwing: perform() calls it, then answers
    // false; the failure is logged as a thrown one is.
    void reportFailure(QString message) { m_reportedFailure = std::move(message); }

    static const Logger &logger();

private:
    static QCoro::Task<> loop(QPointer<BaseCronService> service, std::shared_ptr<CronClock> clock,
                              std::stop_token token);

    const double m_interval;
    std::shared_ptr<CronClock> m_clock;
    std::optional<QDateTime> m_lastRunTime;
    std::optional<std::stop_source> m_cronTask;
    bool m_isRunning = false;
    std::optional<QString> m_reportedFailure;
};

} // namespace velmora
