#pragma once

#include <QByteArray>
#include <QImage>

namespace velmora {

// The image as JPEG with the encoder's default quality; empty for a null image
// or when encoding fails, which image storage reports as a failed save.
QByteArray jpegData(const QImage &image);

} // namespace velmora
