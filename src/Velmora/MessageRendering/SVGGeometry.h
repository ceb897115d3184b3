#pragma once

// The size of a formula as the converter writes it on its SVG start tag: width
// and height in ex, the vertical alignment (style "vertical-align: …ex") and
// the view box in SVG user units.

#include "Foundation/Error.h"

#include <QRectF>
#include <QString>

namespace velmora {

struct SVGGeometry {
    class ParsingError : public Error {
    public:
        enum class Kind { missingSVGElement, missingGeometry };
        explicit ParsingError(Kind kind);
        Kind kind() const { return m_kind; }

    private:
        Kind m_kind;
    };

    double verticalAlignment = 0; // ex
    double width = 0;             // ex
    double height = 0;            // ex
    QRectF frame;                 // user units

    // Throws ParsingError.
    explicit SVGGeometry(const QString &svg);
    SVGGeometry() = default;

    bool operator==(const SVGGeometry &) const = default;
};

} // namespace velmora
