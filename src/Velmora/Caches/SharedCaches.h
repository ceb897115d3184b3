#pragma once

// The application's shared caches, each created on first use.
//
// Rendered chat content (the Markdown and highlighted-code caches of message
// rendering) is kept in memory only: a reply's text must not outlive the
// conversation it came from on disk. Message rendering declares those caches
// with its own value type, no DiskConfig and ObjectCacheConfig::standardMemory().
// The caches here hold no chat text on disk: sizes keyed by a digest.

#include "Velmora/Caches/ObjectCache.h"

#include <QSizeF>

namespace velmora {

struct SizeCacheCodec {
    static QByteArray encode(const QSizeF &size);
    static QSizeF decode(QByteArrayView bytes);
};

using SizeCache = ObjectCache<QSizeF, SizeCacheCodec>;

// Measured sizes of code blocks, disk name "NSAttributedStringCGSize". When its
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
