#pragma once

// Image files of the application: JPEG files named by the MD5 digest of their
// bytes, so the same picture saved twice is one file. Chat images (folder
// chatImagesFolder) are kept under the user's data folder: messages refer to
// them by file URL, and a cache purge must not take them away. Images that a
// view merely caches go under the cache folder.

#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <limits>
#include <optional>

namespace velmora {

class FileHelper {
public:
    enum class BaseDirectory {
        documents, // the user's data folder ($XDG_DATA_HOME/velmora): kept
        caches,    // the user's cache folder ($XDG_CACHE_HOME/velmora): may be purged
    };

    static inline const QString chatImagesFolder = QStringLiteral("chatImages");
    static inline const QString imagesFolder = QStringLiteral("images");

    static FileHelper &shared();

    // Scales the image down so that its larger side is at most sizeLimit
    // (keeping its aspect), encodes it as JPEG and stores it in folderName
    // under the base directory, unless a file with the same digest is there
    // already. Returns the file's URL, or none when the image is not stored
    // (no folder, an image that cannot be encoded, a failed write).
    std::optional<QUrl> saveImage(const QImage &image, BaseDirectory base,
                                  const QString &folderName = imagesFolder,
                                  int sizeLimit = std::numeric_limits<int>::max()) const;

    // The base directory of the given kind, none when the platform has none.
    static std::optional<QString> baseDirectory(BaseDirectory base);

    // The application's own image folders: chatImages and images under either
    // base directory.
    static QStringList imageFolders();

    // The local path of an image file named by a stored URL, but only when it
    // is a file inside one of folders once links and ".." are resolved; none
    // for anything else, so a stored or imported URL cannot make the
    // application read other files.
    static std::optional<QString> acceptedImagePath(const QUrl &url, const QStringList &folders = imageFolders());

    // The size an image of the given size is scaled to under the limit.
    static QSize scaledSize(QSize size, int sizeLimit);
};

} // namespace velmora
