import QtQuick
import Velmora.Theme

// A translucent material: the window's background colour at the strength of
// the material, over whatever lies behind it in the same window, with a
// hairline rim on request. A window cannot blur what other windows show, so
// the material always blends within its own window. Materials, from the most
// transparent: "ultraThin", "thin", "regular", "thick", "ultraThick"; and the
// surfaces "bar" (toolbars, input bars), "menu", "sidebar".
Rectangle {
    id: root

    property string material: "regular"
    property bool hairline: false

    // How much of the material covers what lies behind it.
    readonly property real strength: ({ ultraThin: 0.35, thin: 0.5, regular: 0.65, thick: 0.8, ultraThick: 0.92,
                                        bar: 0.78, menu: 0.9, sidebar: 0.72 })[material] ?? 0.65

    // A light grey or a lifted dark grey, as desktop materials are.
    color: Qt.alpha(Theme.dark ? "#3a3b42" : "#e6e6ec", strength)
    border.width: hairline ? 1 : 0
    border.color: Theme.controlBorderColor
}
