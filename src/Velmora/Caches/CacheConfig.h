#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

// The disk part of a cache: a folder of its own under the user's cache folder.
struct DiskConfig {
    QString name;                                    // the folder's name
    std::optional<std::chrono::seconds> expiry;      // per entry, from the time it is written; none = never
    qint64 maxSize = 0;                              // total bytes of the folder; 0 = no limit
    std::optional<QString> directory;                // parent folder; the user's cache folder when absent
};

// The memory part of a cache.
struct MemoryConfig {
    std::optional<std::chrono::seconds> expiry;      // none = never
    int countLimit = 0;                              // entries kept; 0 = no limit
};

// The configuration every shared cache of the application uses.
namespace ObjectCacheConfig {
// Entries expire 365 days after they were written; the folder is kept under
// 256 MiB, pruned oldest first at start-up and whenever a write passes the cap.
DiskConfig standardDisk(const QString &name);
// Never expires; at most 1024 objects.
MemoryConfig standardMemory();
} // namespace ObjectCacheConfig

} // namespace velmora
