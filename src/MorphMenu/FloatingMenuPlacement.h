#pragma once

// Where a floating menu panel goes on the screen (coordinates with y growing
// downwards, as on the desktop). A top-level menu hangs 4 points below its
// label, left edges aligned; a submenu opens 4 points to the right of its
// row, top edges level. A panel that would leave the screen's available area
// is flipped to the other side of its label (above it, or to the left of the
// row) when there is more room there, and is then kept inside the area.

#include <QRectF>
#include <QSizeF>

namespace velmora {

struct FloatingMenuPlacement {
    static constexpr qreal gap = 4;

    static QRectF place(const QRectF &anchor, const QSizeF &size, bool submenu, const QRectF &available);
};

} // namespace velmora
