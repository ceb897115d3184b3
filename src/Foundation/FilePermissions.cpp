#include "Foundation/FilePermissions.h"

#include <QFile>

#include <sys/stat.h>

namespace velmora {

void restrictPermissions(const QString &path, mode_t allowed)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return;
    const mode_t mode = info.st_mode & 07777;
    if ((mode & ~allowed) != 0)
        ::chmod(native.constData(), mode & allowed);
}

} // namespace velmora
