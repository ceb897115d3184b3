/*
 * Stores pictures as JPEG files named by their content, and decides which stored URLs may be read
 * back. Saving runs in a fixed order: find the folder, scale, encode in memory, derive the name
 * from the encoded bytes, then write; a failure to get the folder, encode or write ends it with a
 * log entry and no URL. Reading back accepts only paths inside given folders, by default the ones
 * imageFolders() builds from the same base directories and folder names. No state is kept between
 * calls.
 */
#include "Velmora/Preferences/FileHelper.h"

#include "Foundation/Logger.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velmora {

namespace {

Logger &fileHelperLog()
{
    static Logger instance(QStringLiteral("FileHelper"));
    return instance;
}

QString sizeText(QSizeF size)
{
    return QStringLiteral("(%1, %2)").arg(size.width()).arg(size.height());
}

} // namespace

FileHelper &FileHelper::shared()
{
    static FileHelper instance;
    return instance;
}

std::optional<QString> FileHelper::baseDirectory(BaseDirectory base)
{
    // The generic locations carry no application name, so the application's own folder is appended
    // below.
    const QString root = QStandardPaths::writableLocation(
        base == BaseDirectory::documents ? QStandardPaths::GenericDataLocation : QStandardPaths::GenericCacheLocation);
    if (root.isEmpty())
        return std::nullopt;
    return root + QStringLiteral("/velmora");
}

// Divides both sides by the factor that brings the longer one to the limit: 4000 x 3000 under 1000
// has the factor 4 and gives 1000 x 750. An image within the limit is never enlarged. The shorter
// side is kept at 1 or more, since 5000 x 2 would otherwise round 0.4 down to an empty height.
QSize FileHelper::scaledSize(QSize size, int sizeLimit)
{
    const double w = size.width();
    const double h = size.height();
    const double limit = sizeLimit;
    if (std::max(w, h) <= limit)
        return size;
    if (w > h)
        return QSize(sizeLimit, std::max(1, qRound(h / (w / limit))));
    return QSize(std::max(1, qRound(w / (h / limit))), sizeLimit);
}

std::optional<QUrl> FileHelper::saveImage(const QImage &image, BaseDirectory base, const QString &folderName,
                                          int sizeLimit) const
{
    const auto root = baseDirectory(base);
    if (!root) {
        VLOG_ERROR(fileHelperLog(), QStringLiteral("Cannot find documents directory"));
        return std::nullopt;
    }
    const QString folder = *root + QLatin1Char('/') + folderName;
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder)) {
        VLOG_ERROR(fileHelperLog(), QStringLiteral("Failed to create images directory: %1").arg(folder));
        return std::nullopt;
    }

    QImage kept = image;
    const QSize target = scaledSize(image.size(), sizeLimit);
    if (target != image.size()) {
        VLOG_DEBUG(fileHelperLog(), QStringLiteral(" resize image to %1").arg(sizeText(target)));
        const QImage scaled = image.scaled(target, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // A failed scaling gives a null image; the save then goes on with the unscaled one.
        if (!scaled.isNull())
            kept = scaled;
    }
    VLOG_DEBUG(fileHelperLog(), QStringLiteral("resized image %1 %2").arg(sizeText(image.size()), sizeText(kept.size())));

    // Encoded in memory first, because the file name is the digest of these bytes. The digest is
    // taken after scaling, so one picture shrunk to two different sizes becomes two files.
    QByteArray jpeg;
    {
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (kept.isNull() || !kept.save(&buffer, "JPEG")) {
            VLOG_ERROR(fileHelperLog(), QStringLiteral("Error saving image: the image cannot be encoded as JPEG"));
            return std::nullopt;
        }
    }

    const QString name =
        QString::fromLatin1(QCryptographicHash::hash(jpeg, QCryptographicHash::Md5).toHex()) + QStringLiteral(".jpeg");
    const QString path = folder + QLatin1Char('/') + name;
    const QUrl url = QUrl::fromLocalFile(path);
    if (QFileInfo::exists(path))
        return url;

    // Written under a temporary name and renamed, so that an interrupted write
    // never leaves a truncated file under the digest name, which later saves
    // would take for the finished image.
    QSaveFile file(path);
    // The steps run left to right and stop at the first failure. Without a successful commit()
    // QSaveFile drops its temporary file and nothing appears under the final name.
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.commit()) {
        VLOG_ERROR(fileHelperLog(), QStringLiteral("Error saving image: %1").arg(file.errorString()));
        return std::nullopt;
    }
    VLOG_DEBUG(fileHelperLog(), QStringLiteral("Image saved to:%1").arg(url.toString()));
    return url;
}

QStringList FileHelper::imageFolders()
{
    QStringList folders;
    for (BaseDirectory base : {BaseDirectory::documents, BaseDirectory::caches}) {
        if (const auto root = baseDirectory(base)) {
            for (const QString &folderName : {chatImagesFolder, imagesFolder})
                folders << *root + QLatin1Char('/') + folderName;
        }
    }
    return folders;
}

std::optional<QString> FileHelper::acceptedImagePath(const QUrl &url, const QStringList &folders)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QFileInfo file(url.toLocalFile());
    const QString canonical = file.canonicalFilePath(); // resolves links and "..", empty when missing
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return std::nullopt;
    for (const QString &folder : folders) {
        // The folder is resolved like the file, or a data folder reached through a link would
        // never match. A missing folder resolves to an empty string and must be skipped, as the
        // prefix would then be "/" and match every absolute path.
        const QString root = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps "/data/images" from accepting "/data/images-old/a.jpeg".
        if (!root.isEmpty() && canonical.startsWith(root + QLatin1Char('/')))
            return canonical;
    }
    return std::nullopt;
}

} // namespace velmora
