import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.MCPSettings

// A command or configuration to copy: the text in monospace, selectable, and
// "Copy", which puts exactly that text on the clipboard.
Rectangle {
    id: root

    required property string code

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 16
    radius: 6
    color: Theme.fillQuaternary
    border.width: 1
    border.color: Theme.separator

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        TextEdit {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: root.code
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font: Theme.monoFont(Theme.footnote.pixelSize)
            color: Theme.textPrimary
            selectionColor: Theme.selection
            selectedTextColor: Theme.textPrimary
        }
        PlainRowButton {
            objectName: "copyButton"
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: Math.max(56, implicitContentWidth + 16)
            text: qsTr("Copy")
            font: Theme.callout
            onClicked: MCPSteps.copy(root.code)
        }
    }
}
