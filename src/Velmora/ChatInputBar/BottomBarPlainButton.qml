import QtQuick
import QtQuick.Templates as T
import Velmora.Theme

// An icon button of the input bar: the symbol in the tint, in a frame of at
// least 34 by 26 that takes clicks everywhere, dimmed to 0.3 while pressed.
T.AbstractButton {
    id: root

    property string symbol
    property color tint: Theme.accentColor
    property real symbolSize: 18
    property string tooltip

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    padding: 0
    implicitWidth: Math.max(34, symbolSize)
    implicitHeight: Math.max(26, symbolSize)
    opacity: !enabled ? 0.35 : pressed ? 0.3 : 1

    T.ToolTip.visible: tooltip.length > 0 && hovered
    T.ToolTip.text: tooltip
    T.ToolTip.delay: 600

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: root.symbol
            size: root.symbolSize
            color: root.tint
        }
    }
    background: Item {}
}
