import QtQuick
import QtQuick.Templates as T
import Velmora.Theme

// One option of a radio group: a ring that fills with the accent colour when
// chosen, and its label.
T.RadioButton {
    id: control

    spacing: 6
    hoverEnabled: true
    font: Theme.body
    implicitWidth: implicitIndicatorWidth + spacing + implicitContentWidth
    implicitHeight: Math.max(implicitIndicatorHeight, implicitContentHeight, 24)
    Accessible.name: text

    indicator: Rectangle {
        implicitWidth: 16
        implicitHeight: 16
        x: 0
        y: (control.height - height) / 2
        radius: 8
        color: control.checked ? Theme.accentColor : Theme.controlBackground
        border.width: control.checked ? 0 : 1
        border.color: control.hovered ? Theme.textTertiary : Theme.controlBorderColor
        Rectangle {
            anchors.centerIn: parent
            width: 6
            height: 6
            radius: 3
            color: "#ffffff"
            visible: control.checked
        }
    }
    contentItem: Text {
        leftPadding: control.indicator.width + control.spacing
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? Theme.textPrimary : Theme.textTertiary
        verticalAlignment: Text.AlignVCenter
    }
}
