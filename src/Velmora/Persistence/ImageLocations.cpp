/*
 * Builds the image folder list and decides by resolved path whether a file lies under a given
 * folder.
 */
#include "Velmora/Persistence/ImageLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace velmora {

QStringList ImageLocations::applicationImageFolders()
{
    QStringList folders;
    for (auto location : {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation}) {
        const QString base = QStandardPaths::writableLocation(location);
        // A relative path would be taken from the working directory, so an unknown location adds
        // no folder.
        if (base.isEmpty())
            continue;
        folders << QDir(base).filePath(QStringLiteral("chatImages")) << QDir(base).filePath(QStringLiteral("images"));
    }
    return folders;
}

bool ImageLocations::isInside(const QUrl &location, const QStringList &folders)
{
    if (!location.isLocalFile())
        return false;
    // A file that does not exist has an empty canonical path and counts as outside.
    const QString file = QFileInfo(location.toLocalFile()).canonicalFilePath();
    if (file.isEmpty())
        return false;
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The slash keeps "/data/images2/a.png" from matching the root "/data/images".
        if (!root.isEmpty() && file.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return false;
}

} // namespace velmora
