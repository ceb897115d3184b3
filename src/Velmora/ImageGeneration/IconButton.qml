import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A round button around a small label (a symbol or a progress ring): white
// on the accent colour when enabled, textTertiary on textQuaternary when not,
// the change fading over 0.3 s.
AbstractButton {
    id: root

    implicitWidth: 22 + 16
    implicitHeight: 22 + 16
    padding: 8
    font: Theme.body

    background: Rectangle {
        radius: width / 2
        color: root.enabled ? Theme.accentColor : Theme.textQuaternary
        Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.InOutQuad } }
    }
}
