import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.ProviderSettings

// A plain button that fills its row: its label centred (or its own content),
// the whole rectangle taking clicks, a faint fill under the pointer. Tab
// reaches it; a click never takes the keyboard focus from a field being
// edited.
T.Button {
    id: control

    property color textColor: Theme.accentColor

    focusPolicy: Qt.TabFocus
    hoverEnabled: true
    implicitWidth: Math.max(80, implicitContentWidth + 16)
    implicitHeight: Math.max(30, implicitContentHeight + 8)
    font: Theme.body
    Accessible.name: text

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.enabled ? control.textColor : Theme.textTertiary
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        radius: 6
        color: !control.enabled ? "transparent"
             : control.down ? Theme.fillTertiary
             : control.hovered ? Theme.fillQuaternary : "transparent"
    }
}
