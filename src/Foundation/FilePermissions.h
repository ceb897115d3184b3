#pragma once

#include <QString>

#include <sys/types.h>

namespace velmora {

// Takes from an existing file or folder every permission outside allowed (a
// store or settings file left readable by others by an older version or by
// hand: 0644 with allowed 0600 becomes 0600); a permission the owner removed
// stays removed, and a missing path or one this process may not write is left
// alone.
void restrictPermissions(const QString &path, mode_t allowed);

// Makes folder and every missing folder above it, each with mode 0700 (as the
// XDG base directory rules ask of a missing $XDG_CONFIG_HOME, $XDG_DATA_HOME
// or $XDG_CACHE_HOME); folders that exist keep their modes. False when a
// folder cannot be made or the path is taken by something else.
bool makePrivateFolders(const QString &folder);

} // namespace velmora
