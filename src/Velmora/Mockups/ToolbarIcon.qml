import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A toolbar symbol 40 wide; a button when it has an accessible name (its
// action does nothing), a picture otherwise.
AbstractButton {
    id: root

    property string symbol
    property real symbolSize: 16
    property string accessibilityLabel

    implicitWidth: 40
    implicitHeight: 32
    hoverEnabled: true
    enabled: accessibilityLabel.length > 0
    Accessible.name: accessibilityLabel

    background: Rectangle {
        radius: 6
        color: root.hovered ? Theme.fillTertiary : "transparent"
    }
    contentItem: Item {
        SymbolImage { anchors.centerIn: parent; name: root.symbol; size: root.symbolSize; color: Theme.textPrimary }
    }
}
