#pragma once

#include "Velmora/Analytics/AnalyticsEvent.h"

#include <QString>

#include <optional>

namespace velmora {

// Where tracked events go. Nothing here ever leaves the machine.
class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    // Properties attached to every later event.
    virtual void registerSuperProperties(const AnalyticsProperties &properties) = 0;
    virtual void track(const QString &name, const std::optional<AnalyticsProperties> &properties) = 0;
    // Starts timing name; the next track of that name carries the elapsed time.
    virtual void time(const QString &name) = 0;
};

} // namespace velmora
