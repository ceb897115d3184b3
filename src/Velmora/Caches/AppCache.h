#pragma once

// A general keyed store of JSON-encodable values under fixed keys, on disk.

#include "Velmora/Caches/CacheConfig.h"
#include "Velmora/Caches/JsonCacheCodec.h"

#include <memory>

namespace velmora {

enum class CacheKey { providerModels, toolServices };

QString rawValue(CacheKey key);

class AppCache {
public:
    AppCache(DiskConfig diskConfig, MemoryConfig memoryConfig)
        : diskConfig(std::move(diskConfig)), memoryConfig(memoryConfig)
    {
    }

    const DiskConfig diskConfig;
    const MemoryConfig memoryConfig;

    // A new storage on every call; throws CacheError when it cannot be created.
    template<typename T>
    std::unique_ptr<JsonObjectCache<T>> storage() const
    {
        return std::make_unique<JsonObjectCache<T>>(diskConfig, memoryConfig);
    }

    // Throws CacheError when nothing usable is stored under key.
    template<typename T>
    T object(CacheKey key) const
    {
        auto value = storage<T>()->cachedObject(rawValue(key));
        if (!value)
            throw CacheError(QStringLiteral("No cached object for \"%1\"").arg(rawValue(key)));
        return std::move(*value);
    }

    // expiry, when given, replaces the configured disk expiry for this entry.
    template<typename T>
    void set(const T &value, CacheKey key, std::optional<std::chrono::seconds> expiry = std::nullopt) const
    {
        auto cache = storage<T>();
        cache->disk()->write(rawValue(key), JsonCacheCodec<T>::encode(value), expiry);
    }
};

} // namespace velmora
