import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion

// One answer of the suggestion list: its reply (or "Thinking ...", or its
// error), the model under it, and a status cell: a spinner while it streams,
// the insert arrow once it finished with a reply, the info symbol on error.
Item {
    id: root

    // SuggestionRow.Line and .Cell as numbers: none, reply, thinking, error / none, progress, insert, info.
    property int line: 0
    property string text
    property string modelName
    property int cell: 0
    property bool showShortcuts: false

    implicitWidth: 376
    implicitHeight: row.implicitHeight

    Rectangle {
        anchors.fill: parent
        anchors.margins: -6
        radius: 8
        color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.1)
        visible: hover.hovered
    }
    HoverHandler { id: hover }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 2
            Text {
                objectName: "mainLine"
                Layout.fillWidth: true
                visible: root.line !== 0
                text: root.text
                textFormat: Text.PlainText
                font: Theme.body
                color: root.line === 1 ? Theme.textPrimary : Theme.textSecondary
                wrapMode: Text.WordWrap
            }
            Text {
                Layout.fillWidth: true
                visible: root.modelName.length > 0
                text: root.modelName
                textFormat: Text.PlainText
                font: Theme.caption
                color: Theme.textSecondary
            }
        }
        Item { Layout.fillWidth: true }
        ShortcutKeysMockup {
            visible: root.showShortcuts
            Layout.alignment: Qt.AlignTop
        }
        Item {
            objectName: "statusCell"
            Layout.preferredWidth: 24
            Layout.preferredHeight: 20
            Layout.alignment: Qt.AlignTop
            StrokeProgress {
                objectName: "progress"
                anchors.centerIn: parent
                visible: root.cell === 1
                strokeWidth: 2
                padding: 0
                strokeColor: Theme.textTertiary
                Item { implicitWidth: 12; implicitHeight: 12 }
            }
            AbstractButton {
                objectName: "insertMark"
                anchors.centerIn: parent
                visible: root.cell === 2
                implicitWidth: 20
                implicitHeight: 20
                Accessible.name: qsTr("Insert")
                contentItem: SymbolImage { name: "arrow.up.circle.fill"; size: 18; color: Theme.accentColor }
                background: null
            }
            SymbolImage {
                objectName: "infoMark"
                anchors.centerIn: parent
                visible: root.cell === 3
                name: "info.circle.fill"
                size: 16
                color: Theme.textSecondary
            }
        }
    }
}
