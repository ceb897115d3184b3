import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// An accent-coloured label on a quiet filled shape (secondaryBackground),
// padded 16 by 6. It shows no pressed or hover change of its own.
T.Button {
    id: control

    property int shape: ButtonShape.Rounded
    property real cornerRadius: 8

    font: Theme.body
    leftPadding: 16
    rightPadding: 16
    topPadding: 6
    bottomPadding: 6
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(20, implicitContentHeight) + topPadding + bottomPadding
    Accessible.name: text

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? Theme.accentColor : Theme.textTertiary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        color: Theme.secondaryBackground
        radius: control.shape === ButtonShape.Rounded ? control.cornerRadius : Math.min(width, height) / 2
    }
}
