#pragma once

// Images attached to the message being written, chosen in a file dialog or
// pasted: each is stored as a JPEG file of at most 1024 on its longer side in
// the "chatImages" folder, named by the digest of its bytes, so the same
// picture attached twice is one file and one URL.
//
// Decoding, scaling and encoding are slow for large photos, so they run on a
// worker thread of their own; jobs finish in the order they were started.

#include <QImage>
#include <QList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QMimeData;

namespace velmora {

class ImageAttachments {
public:
    // Stores one image; none when it cannot be stored.
    using ImageStore = std::function<std::optional<QUrl>(const QImage &)>;

    static constexpr int sizeLimit = 1024;

    // FileHelper's chatImages folder under the user's data folder.
    static ImageStore defaultStore();

    // The stored files of the images, in order; images that cannot be stored
    // are dropped.
    static QList<QUrl> storeImages(const QList<QImage> &images, const ImageStore &store);
    // The stored files of the chosen files, in order. Files that do not decode
    // as images, or cannot be stored, are dropped; a file that cannot be read
    // fails the whole batch (throws Error with the read failure's text).
    static QList<QUrl> loadAndSaveImages(const QList<QUrl> &files, const ImageStore &store);
    // The image files among pasted URLs (local files whose content is an image).
    static QList<QUrl> imageFilesOfPaste(const QMimeData &data);

    // The same on the worker thread.
    static QCoro::Task<QList<QUrl>> storeImagesInBackground(QList<QImage> images, ImageStore store);
    static QCoro::Task<QList<QUrl>> loadAndSaveImagesInBackground(QList<QUrl> files, ImageStore store);
};

} // namespace velmora
