#pragma once

#include <QString>

#include <sys/types.h>

namespace velmora {

// Takes from an existing file or folder every permission outside allowed (a
// store or settings file left readable by others by an older version or by
// hand: 0644 with allowed 0600 becomes 0600); a permission the owner removed
// stays removed, and a missing path is left alone.
void restrictPermissions(const QString &path, mode_t allowed);

} // namespace velmora
