#pragma once

// The application's shared caches, each created on first use.
//
// Rendered chat content (Markdown and highlighted code) is kept in memory
// only, by message rendering itself: a reply's text must never outlive, on
// disk, the conversation it came from. On disk are only text sizes keyed by a
// digest, and the tool lists of tool servers.

#include "ToolDefinition/ToolDefinition.h"
#include "Velmora/Caches/ObjectCache.h"

#include <QList>
#include <QSizeF>

namespace velmora {

struct ToolDefinitionsCodec {
    static QByteArray encode(const QList<ToolDefinition> &tools);
    static QList<ToolDefinition> decode(QByteArrayView bytes);
};

using ToolDefinitionsCache = ObjectCache<QList<ToolDefinition>, ToolDefinitionsCodec>;

// The tool lists of tool providers, disk name "mcpTools".
ToolDefinitionsCache &mcpToolsCache();

struct SizeCacheCodec {
    static QByteArray encode(const QSizeF &size);
    static QSizeF decode(QByteArrayView bytes);
};

using SizeCache = ObjectCache<QSizeF, SizeCacheCodec>;

// Measured sizes of text, disk name "NSAttributedStringCGSize". When its
// folder cannot be created it falls back to memory only.
SizeCache &attributedStringSizeCache();

// Builds a cache with the standard configuration under name, falling back to
// memory only when the disk folder cannot be created.
template<typename T, typename Codec>
std::unique_ptr<ObjectCache<T, Codec>> makeStandardCache(const QString &name)
{
    try {
        return std::make_unique<ObjectCache<T, Codec>>(ObjectCacheConfig::standardDisk(name),
                                                       ObjectCacheConfig::standardMemory());
    } catch (const CacheError &) {
        return std::make_unique<ObjectCache<T, Codec>>(std::nullopt, ObjectCacheConfig::standardMemory());
    }
}

} // namespace velmora
