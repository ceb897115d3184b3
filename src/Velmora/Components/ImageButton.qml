import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// A 40 by 40 borderless button showing one symbol in the accent colour; the
// whole square takes clicks.
T.Button {
    id: control

    property string symbol
    property string label

    implicitWidth: 40
    implicitHeight: 40
    Accessible.name: label

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: control.symbol
            size: 18
            color: Theme.accentColor
            opacity: control.enabled ? (control.down ? 0.6 : 1) : 0.4
        }
    }
    background: Item {}
}
