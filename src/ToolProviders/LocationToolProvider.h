#pragma once

// "get_location": where this machine is, from the system's positioning
// service (geoclue through QtPositioning). A location is kept while it is
// fresh and answered at once; otherwise updates run until one arrives or the
// call's time-out passes. Main thread.

#include "ToolProviders/ToolProviderProtocol.h"

#include <QDateTime>
#include <QGeoPositionInfo>
#include <QPointer>

#include <functional>
#include <optional>

class QGeoPositionInfoSource;
class QObject;

namespace velmora {

class LocationToolProvider : public ToolProviderProtocol {
public:
    // Makes the positioning source; nothing when the machine has none.
    using SourceFactory = std::function<QGeoPositionInfoSource *(QObject *parent)>;

    explicit LocationToolProvider(SourceFactory factory = {});
    ~LocationToolProvider() override;

    QUuid id() const override;
    QString name() const override;
    std::optional<QString> descriptions() const override;
    std::optional<QString> group() const override;
    bool isBuiltIn() const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;
    // Fails with "Not authorized" when there is no positioning source or it refuses access.
    QCoro::Task<> prepare() override;

    // How long a location counts as where the machine still is.
    static constexpr std::chrono::minutes freshFor{10};

private:
    QGeoPositionInfoSource *source();

    SourceFactory m_factory;
    std::unique_ptr<QObject> m_owner;
    QPointer<QGeoPositionInfoSource> m_source;
    bool m_sourceMade = false;
    bool m_accessDenied = false;
    // The last valid fix; none made before one arrives, so that a launch runs
    // no positioning code (and reads none of its library's pages).
    std::optional<QGeoPositionInfo> m_latest;
};

} // namespace velmora
