#pragma once

// Sample data of the gallery pages that QML cannot make itself: encoded images.

#include <QByteArray>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora::gallery {

class GallerySamples : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // A PNG of a small painted landscape, w by h pixels; `variant` changes its colours.
    Q_INVOKABLE QByteArray landscape(int w, int h, int variant = 0) const;
};

} // namespace velmora::gallery
