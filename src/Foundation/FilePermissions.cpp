#include "Foundation/FilePermissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

void restrictPermissions(const QString &path, mode_t allowed)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0)
        return;
    const mode_t mode = info.st_mode & 07777;
    // A file or folder we may not write is the user's decision (a store made
    // read-only on purpose, a folder on a read-only disk): its mode stays.
    if ((mode & ~allowed) != 0 && ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0)
        ::chmod(native.constData(), mode & allowed);
}

bool makePrivateFolders(const QString &folder)
{
    QStringList missing;
    for (QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); !QFileInfo::exists(dir);
         dir = QFileInfo(dir).absolutePath()) {
        missing.prepend(dir);
        if (QDir(dir).isRoot())
            break;
    }
    for (const QString &dir : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    return QFileInfo(folder).isDir();
}

} // namespace velmora
