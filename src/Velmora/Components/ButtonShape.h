#pragma once

// The outline a styled button is clipped to: a rounded rectangle of a given
// corner radius, a capsule, or the circle inscribed in the button's bounds.

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace velmora::ButtonShape {
Q_NAMESPACE
QML_ELEMENT

enum Kind { Rounded, Capsule, Circle };
Q_ENUM_NS(Kind)

// The corner radius that draws the shape in a box of the given size.
inline qreal cornerRadius(Kind kind, qreal radius, qreal width, qreal height)
{
    switch (kind) {
    case Capsule:
    case Circle:
        return (width < height ? width : height) / 2;
    case Rounded:
        break;
    }
    return radius;
}

} // namespace velmora::ButtonShape
