import QtQuick
import QtQuick.Templates as T
import Velmora.Theme

// An on/off switch: a capsule track in the accent colour when on, a white knob
// that slides across it.
T.Switch {
    id: control

    implicitWidth: 34
    implicitHeight: 20
    padding: 0
    hoverEnabled: true
    // The label of the form row the switch is in (FormField sets it).
    property string fieldLabel
    Accessible.name: text.length > 0 ? text : fieldLabel

    indicator: Rectangle {
        implicitWidth: 34
        implicitHeight: 20
        x: control.leftPadding
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: control.checked ? Theme.accentColor : Theme.fillTertiary
        border.width: control.checked ? 0 : 1
        border.color: Theme.controlBorderColor
        opacity: control.enabled ? 1 : 0.5
        Behavior on color { ColorAnimation { duration: 120 } }

        Rectangle {
            width: 16
            height: 16
            radius: 8
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: "#ffffff"
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.08)
            Behavior on x { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        }
    }
    contentItem: Item {}
}
