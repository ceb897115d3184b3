/*
 * Gives each CacheKey the fixed text its value is stored under; changing a text orphans entries
 * already on disk.
 */
#include "Velmora/Caches/AppCache.h"

namespace velmora {

QString rawValue(CacheKey key)
{
    switch (key) {
    case CacheKey::providerModels: return QStringLiteral("providerModels");
    case CacheKey::toolServices: return QStringLiteral("toolServices");
    }
    return {};
}

} // namespace velmora
