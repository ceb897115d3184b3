import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// A borderless symbol button in the accent colour (textSecondary when
// disabled), at least 40 by 40 with the symbol centred; the whole inscribed
// circle takes clicks.
T.Button {
    id: control

    property string symbol
    property real symbolSize: 18
    property string accessibilityLabel

    implicitWidth: Math.max(40, implicitContentWidth)
    implicitHeight: Math.max(40, implicitContentHeight)
    Accessible.name: accessibilityLabel
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = Math.min(control.width, control.height) / 2
            const dx = point.x - control.width / 2
            const dy = point.y - control.height / 2
            return dx * dx + dy * dy <= r * r
        }
    }

    contentItem: Item {
        implicitWidth: icon.width
        implicitHeight: icon.height
        SymbolImage {
            id: icon
            anchors.centerIn: parent
            name: control.symbol
            size: control.symbolSize
            color: control.enabled ? Theme.accentColor : Theme.textSecondary
        }
    }
    background: Item {}
}
