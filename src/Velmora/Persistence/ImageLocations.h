#pragma once

// Where the application keeps the image files that messages refer to. A stored
// image location comes from a row that may have been tampered with, so it is
// read only when it lies inside one of these folders; any other path could
// make the application upload an arbitrary file of the user as an image.

#include <QStringList>
#include <QUrl>

namespace velmora {

class ImageLocations {
public:
    // "chatImages" and "images" in the application's data and cache folders.
    static QStringList applicationImageFolders();
    // Whether location is a local file that, once symbolic links are resolved,
    // lies inside one of folders.
    static bool isInside(const QUrl &location, const QStringList &folders);
};

} // namespace velmora
