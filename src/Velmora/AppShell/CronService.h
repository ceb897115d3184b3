#pragma once

#include <QDateTime>

#include <QCoro/QCoroTask>

#include <optional>

namespace velmora {

// Work that runs when the application starts and then again every interval.
class CronService {
public:
    virtual ~CronService() = default;

    // The period in seconds.
    virtual double interval() const = 0;
    // When the last counted run finished; absent until one has.
    virtual std::optional<QDateTime> lastRunTime() const = 0;
    virtual void setLastRunTime(std::optional<QDateTime> time) = 0;
    // One run; true means it counts as done.
    virtual QCoro::Task<bool> perform() = 0;
    virtual bool shouldRun() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace velmora
