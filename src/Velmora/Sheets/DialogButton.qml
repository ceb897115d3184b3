import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The buttons of alerts and sheets: a plain one, a prominent (accent) one and
// a destructive one.
Button {
    id: button

    property bool prominent: false
    property bool destructive: false

    implicitHeight: 30
    implicitWidth: Math.max(88, contentItem.implicitWidth + 28)
    font: Theme.headline
    hoverEnabled: true

    contentItem: Label {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: button.prominent ? "white" : button.destructive ? Theme.destructive : Theme.textPrimary
        opacity: button.enabled ? 1 : 0.45
    }
    background: Rectangle {
        radius: 7
        color: button.prominent
               ? (button.destructive ? Theme.destructive : Theme.accentColor)
               : (button.down ? Theme.buttonPressed : button.hovered ? Theme.tertiaryBGColor : Theme.secondaryBackground)
        opacity: !button.enabled ? 0.5 : button.prominent && button.down ? 0.85 : 1
        border.width: button.prominent ? 0 : 1
        border.color: Theme.controlBorderColor
    }
}
