#pragma once

// Draws the converter's SVG with QtSvg. The converter stretches delimiters,
// bars and braces by scaling a glyph inside a nested <svg> element that clips
// it to its viewport; QtSvg 6.4 does not know nested <svg> elements (the
// glyph's reference is not found and the piece is lost). Each nested element
// is therefore drawn on its own: the document without it first, then its
// content as a document of its own (with the outer definitions), placed by
// the transforms of its ancestors and clipped to its viewport.

#include <QRectF>
#include <QString>

class QPainter;

namespace velmora {

// Draws svg into target (user units of painter), the view box stretched to
// fill it. False when the SVG cannot be read.
bool paintFormulaSvg(const QString &svg, QPainter &painter, const QRectF &target);

} // namespace velmora
