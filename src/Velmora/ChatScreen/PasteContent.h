#pragma once

// What a paste into the message field delivers. Images win over text: first
// the copied image files (by their extension, in clipboard order; files that
// do not read as images are skipped), then PNG data, then TIFF data. Only
// when none of them gives an image, and always when the field takes no
// images, is the clipboard's text inserted as plain text.

#include <QByteArray>
#include <QList>
#include <QString>

class QMimeData;

namespace velmora {

struct PasteContent {
    // The encoded images, in order; empty when the paste inserts text.
    QList<QByteArray> images;
    // The plain text to insert when there are no images.
    QString text;

    static PasteContent from(const QMimeData &data, bool acceptsImages = true);
    // Whether the extension (any case) names an image file a paste takes.
    static bool isImageFileName(const QString &fileName);
};

} // namespace velmora
