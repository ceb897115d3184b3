import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.AutoCompletion

// The application the text came from: its icon and name in an outlined
// capsule, or a disabled "Unidentifiable application" when it is not known.
Item {
    id: root

    property string appName
    property string appIcon
    readonly property bool known: appName.length > 0 && appIcon.length > 0

    implicitWidth: known ? nameRow.implicitWidth + 14 : unknown.implicitWidth
    implicitHeight: known ? nameRow.implicitHeight + 8 : unknown.implicitHeight

    Rectangle {
        visible: root.known
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.controlBorderColor
        RowLayout {
            id: nameRow
            objectName: "appName"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.leftMargin: 6
            spacing: 6
            SymbolImage {
                name: "app.dashed"
                size: 16
                color: Theme.textSecondary
            }
            Text {
                text: root.appName
                textFormat: Text.PlainText
                font: Theme.subheadline
                color: Theme.textPrimary
            }
        }
    }

    AutoCompletionTextButton {
        id: unknown
        objectName: "unidentifiedApp"
        visible: !root.known
        enabled: false
        font: Theme.subheadline
        text: qsTr("Unidentifiable application")
    }
}
