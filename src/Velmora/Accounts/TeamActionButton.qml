import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Velmora.Theme

// The main action of the team pages: a full-width bold white label on a
// blue-to-cyan gradient, at least 44 high; a white spinner in place of the
// label while `loading` (beside it with `labelWhileLoading`). Dimmed while
// disabled, darker while pressed.
T.Button {
    id: control

    property bool loading: false
    property bool labelWhileLoading: false
    property real cornerRadius: 8
    property real minimumHeight: 44

    implicitWidth: Math.max(120, implicitContentWidth + 32)
    implicitHeight: Math.max(minimumHeight, implicitContentHeight + 16)
    font: Theme.font(Theme.subheadline.pixelSize, Font.Bold)
    hoverEnabled: true
    Accessible.name: text

    HoverHandler { cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }

    contentItem: Item {
        implicitWidth: content.implicitWidth
        implicitHeight: content.implicitHeight
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                objectName: "teamActionSpinner"
                anchors.verticalCenter: parent.verticalCenter
                visible: control.loading
                running: visible
                width: 22
                height: 22
                palette.dark: "#ffffff"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: !control.loading || control.labelWhileLoading
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: "#ffffff"
            }
        }
    }

    background: Rectangle {
        radius: control.cornerRadius
        opacity: control.enabled || control.loading ? (control.down ? 0.82 : control.hovered ? 0.93 : 1) : 0.45
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: "#2f6bff" }
            GradientStop { position: 1; color: "#19c6e6" }
        }
    }
}
