#pragma once

// Map services for a model: an address to coordinates, coordinates to an
// address, a route between two points, places around a point, and the
// distance between two points. Searching and geocoding go to a
// Nominatim-shaped service, routes to an OSRM-shaped one; both base URLs are
// settings. The tool texts are the ones models have been given all along.

#include "ToolProviders/ToolProviderProtocol.h"

#include <QUrl>

#include <optional>

namespace velmora {

struct MapsServices {
    QUrl search{QStringLiteral("https://nominatim.openstreetmap.org")};
    QUrl routing{QStringLiteral("https://router.project-osrm.org")};

    // The services the built-in provider uses at its next call; the
    // application sets them from its settings, and at any time.
    static MapsServices current();
    static void setCurrent(MapsServices services);
};

class MapsToolProvider : public ToolProviderProtocol {
public:
    // Asks the services current at each call.
    MapsToolProvider() = default;
    explicit MapsToolProvider(MapsServices services);

    QUuid id() const override;
    QString name() const override;
    std::optional<QString> descriptions() const override;
    std::optional<QString> group() const override;
    bool isBuiltIn() const override { return true; }
    QCoro::Task<QList<ToolDefinition>> tools() override;
    QCoro::Task<QString> call(QString toolName, std::optional<QString> arguments) override;

    // A coordinate pair as "lat,lon", each number in its shortest form with a decimal point.
    static QString pointText(double latitude, double longitude);

private:
    std::optional<MapsServices> m_services;
};

} // namespace velmora
