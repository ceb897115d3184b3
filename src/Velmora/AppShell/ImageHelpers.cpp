/*
 * Encodes an image as JPEG in memory, turning a null image or a failed encoding into empty bytes.
 */
#include "Velmora/AppShell/ImageHelpers.h"

#include <QBuffer>

namespace velmora {

QByteArray jpegData(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPEG"))
        return {};
    return data;
}

} // namespace velmora
