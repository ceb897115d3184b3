import QtQuick
import Velmora.Theme

// A translucent backdrop of the given material (MaterialSurface), blending
// with what lies behind it in its own window. A new style changes the
// material of the same view.
MaterialSurface {
    property string style: "regular"
    // Only blending within the window is possible; kept for the callers' sake.
    readonly property string blendingMode: "withinWindow"

    material: style
}
