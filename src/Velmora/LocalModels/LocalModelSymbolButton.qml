import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Velmora.Theme

// A borderless button that is only a tinted symbol; its whole rectangle
// takes clicks. The download row's five buttons are made of it.
T.Button {
    id: control

    property string symbol
    property color tint: Theme.textSecondary
    property string accessibilityLabel
    property string toolTipText
    property real symbolSize: 18
    property real inset: 0

    implicitWidth: symbolSize + 2 * inset
    implicitHeight: symbolSize + 2 * inset
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: accessibilityLabel

    ToolTip.visible: toolTipText.length > 0 && hovered
    ToolTip.delay: 600
    ToolTip.text: toolTipText

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: control.symbol
            size: control.symbolSize
            color: control.tint
            opacity: control.pressed ? 0.6 : control.hovered ? 0.85 : 1
        }
    }
    background: Item {
        // The corners of the focus ring.
        readonly property real radius: width / 2
    }
}
