#pragma once

// The cache conversion for values with JSON functions (nlohmann to_json /
// from_json or the Qt serializers of Foundation/Json.h). Include it only where
// such a cache is declared: it brings the JSON library with it.

#include "Foundation/Json.h"

#include <QByteArray>
#include <QByteArrayView>

namespace velmora {

template<typename T>
struct JsonCacheCodec {
    static QByteArray encode(const T &value) { return json::dump(Json(value)); }
    static T decode(QByteArrayView bytes)
    {
        return json::decode<T>(json::parse(std::string_view(bytes.data(), size_t(bytes.size()))));
    }
};

} // namespace velmora

#include "Velmora/Caches/ObjectCache.h"

namespace velmora {
template<typename T>
using JsonObjectCache = ObjectCache<T, JsonCacheCodec<T>>;
} // namespace velmora
