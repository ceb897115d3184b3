// A map service's answers (searches and reverse lookups, routes) as the maps
// tools read them: any JSON answer gives the tool's text (a compact JSON
// object or its "not found" sentence), never an exception.
#include "FuzzInput.h"
#include "ToolProviders/MapsReplies.h"

#include <cstdint>
#include <cstdlib>

using namespace velmora;

namespace {

void check(const QString &text)
{
    if (text.isEmpty())
        std::abort();
    if (text.startsWith(QLatin1Char('{')) && !json::parse(text.toUtf8()).is_object())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<Json> parsed = fuzz::document<Json>(fuzz::text(data, size));
    if (!parsed)
        return 0;
    const Json &answer = *parsed;
    check(maps::geocodeResult(answer));
    check(maps::reverseGeocodeResult(answer));
    check(maps::routeResult(answer, QStringLiteral("52.5,13.4"), QStringLiteral("48.1,11.6")));
    check(maps::nearbyResult(answer));
    return 0;
}
