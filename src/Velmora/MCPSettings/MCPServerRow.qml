import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.MCPSettings

// One stored server: its transport's symbol, its name with what it runs or
// reaches below, and its switch. The row opens the editor.
AbstractButton {
    id: root

    property string name
    property string summary
    property string symbol
    property bool isEnabled
    property bool showSeparator: false

    signal switched(bool on)

    implicitHeight: summary.length > 0 ? 52 : 40
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: name

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: 6
            color: root.down ? Theme.fillTertiary : root.hovered ? Theme.fillQuaternary : "transparent"
        }
        Rectangle {
            visible: root.showSeparator
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 48
            height: 1
            color: Theme.separator
        }
        Rectangle {
            visible: root.visualFocus
            anchors.fill: parent
            anchors.margins: 2
            radius: 6
            color: "transparent"
            border.width: 2
            border.color: Theme.accentColor
        }
    }

    contentItem: RowLayout {
        spacing: 12
        // In a box as wide as the icons of the rows below the list.
        Item {
            Layout.leftMargin: 12
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: 24
            implicitHeight: 24
            SymbolImage {
                objectName: "transportSymbol"
                anchors.centerIn: parent
                name: root.symbol
                size: 18
                color: Theme.textSecondary
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 1
            Text {
                Layout.fillWidth: true
                text: root.name
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
            Text {
                objectName: "serverSummary"
                visible: root.summary.length > 0
                Layout.fillWidth: true
                text: root.summary
                textFormat: Text.PlainText
                font: Theme.monoFont(Theme.caption.pixelSize)
                color: Theme.textSecondary
                elide: Text.ElideMiddle
            }
        }
        ToggleSwitch {
            id: toggle
            objectName: "serverSwitch"
            Layout.rightMargin: 12
            Layout.alignment: Qt.AlignVCenter
            text: qsTr("Enable %1").arg(root.name)
            checked: root.isEnabled
            onToggled: {
                root.switched(checked)
                // Shows what is stored, also when the save failed.
                checked = Qt.binding(() => root.isEnabled)
            }
        }
    }
}
