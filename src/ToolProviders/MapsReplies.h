#pragma once

// What the maps tools make of a map service's answers (search and reverse
// lookups shaped like Nominatim's, routes shaped like OSRM's): the compact
// JSON text a model reads. Apart from the requests, so that the fuzz target
// reads any answer without the network. No answer fails: one without what a
// tool needs gives that tool's "not found" text.

#include "Foundation/JsonFwd.h"

#include <QString>

namespace velmora::maps {

// A coordinate as the services and the tools write it: shortest form, "1.0" for a whole number.
QString number(double value);
// Compact JSON text; throws EncodingError for a number that is not finite.
QString compact(const Json &value);

QString geocodeResult(const Json &places);
QString reverseGeocodeResult(const Json &place);
QString routeResult(const Json &answer, const QString &origin, const QString &destination);
QString nearbyResult(const Json &places);

} // namespace velmora::maps
