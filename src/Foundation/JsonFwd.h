#pragma once

// The JSON type names without the whole of nlohmann/json.hpp, for headers that
// only declare functions taking or returning JSON. Sources that build or read
// JSON include Foundation/Json.h.

#include <nlohmann/json_fwd.hpp>

namespace velmora {

using Json = nlohmann::json;
using OrderedJson = nlohmann::ordered_json;

} // namespace velmora
