import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import Velmora.Theme
import Velmora.AutoCompletion

// Under a shortcut's row of a settings page: what the desktop made of the
// shortcut of one global action (DesktopShortcutStatus), and, where a key
// has to be bound to a command instead, that command to copy and where to
// bind it. Shows nothing on X11, where Velmora hears the keys itself.
Column {
    id: root

    property alias action: status.action
    property alias preview: status.preview
    readonly property DesktopShortcutStatus status: status

    visible: status.shown
    spacing: 6

    DesktopShortcutStatus { id: status }

    Text {
        objectName: "desktopShortcutText"
        width: root.width
        text: status.text
        textFormat: Text.PlainText
        font: Theme.footnote
        color: status.showsCommand ? Theme.warning : Theme.textSecondary
        wrapMode: Text.WordWrap
    }
    Rectangle {
        objectName: "desktopShortcutCommand"
        visible: status.showsCommand
        width: root.width
        implicitHeight: commandRow.implicitHeight + 12
        radius: 6
        color: Theme.fillQuaternary
        border.width: 1
        border.color: Theme.separator

        RowLayout {
            id: commandRow
            anchors.fill: parent
            anchors.margins: 6
            anchors.leftMargin: 8
            spacing: 8

            TextEdit {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                text: status.command
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.WrapAnywhere
                font: Theme.monoFont(Theme.footnote.pixelSize)
                color: Theme.textPrimary
                selectionColor: Theme.selection
                selectedTextColor: Theme.textPrimary
            }
            T.Button {
                id: copy
                objectName: "copyCommandButton"
                Layout.alignment: Qt.AlignVCenter
                text: qsTr("Copy")
                font: Theme.callout
                leftPadding: 10
                rightPadding: 10
                topPadding: 3
                bottomPadding: 3
                implicitWidth: Math.max(56, implicitContentWidth + leftPadding + rightPadding)
                implicitHeight: implicitContentHeight + topPadding + bottomPadding
                Accessible.name: text
                onClicked: status.copyCommand()
                contentItem: Text {
                    text: copy.text
                    textFormat: Text.PlainText
                    font: copy.font
                    color: Theme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 5
                    color: copy.down || copy.hovered ? Theme.fillTertiary : Theme.controlBackground
                    border.width: 1
                    border.color: Theme.controlBorderColor
                }
            }
        }
    }
    Text {
        objectName: "desktopShortcutHowTo"
        visible: text.length > 0
        width: root.width
        text: status.howTo
        textFormat: Text.PlainText
        font: Theme.footnote
        color: Theme.textSecondary
        wrapMode: Text.WordWrap
    }
}
