import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.SettingsScreens

// The Menubar page: the translation screen, the casual chat and every
// conversation with a prompt can have an item of its own in the menu bar,
// each with a global key combination that opens it from any application.
Rectangle {
    id: root

    property MenubarSettingsModel model: MenubarSettingsModel {}

    objectName: "menubarSettingsScreen"
    implicitWidth: 600
    implicitHeight: 480
    color: Theme.windowBackground

    TrackScreen { name: "MacMenubarSettingsScreen" } // stored/external: the analytics screen name, kept

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 20
            width: flick.width - 48
            spacing: 20

            Text {
                Layout.fillWidth: true
                text: qsTr("Each menu-bar item opens its conversation in a small window; its key combination opens it from any application.")
                font: Theme.callout
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
            }

            FormSection {
                Layout.fillWidth: true
                title: qsTr("Translation")
                MenubarRow {
                    rowId: "translation"
                    title: qsTr("Show translation in menu bar")
                    symbol: "arrow.up.arrow.down"
                    on: root.model.translationInMenuBar
                    combo: root.model.translationCombo
                }
            }

            FormSection {
                Layout.fillWidth: true
                title: qsTr("Conversations")
                Repeater {
                    model: root.model.conversationRows
                    delegate: MenubarRow {
                        required property var modelData
                        rowId: modelData.id
                        title: modelData.title
                        symbol: modelData.symbol
                        on: modelData.on
                        combo: modelData.combo
                    }
                }
            }
        }
    }

    component MenubarRow: FormField {
        id: row
        property string rowId
        property string symbol
        property bool on
        property string combo
        objectName: "menubarRow:" + rowId
        labelWidth: Math.max(140, width - 24 - 12 - 200)
        label: Component {
            RowLayout {
                spacing: 0
                Item {
                    Layout.preferredWidth: 30
                    Layout.preferredHeight: 20
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: row.symbol
                        size: 16
                        color: Theme.textPrimary
                    }
                }
                Text {
                    Layout.fillWidth: true
                    text: row.title
                    textFormat: Text.PlainText
                    font: Theme.body
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                }
            }
        }
        RowLayout {
            width: parent.width
            spacing: 10
            Item { Layout.fillWidth: true }
            KeyComboRecordingView {
                objectName: "recorder:" + row.rowId
                visible: row.on && row.rowId.length > 0
                Layout.preferredWidth: 130
                cornerRadius: 5
                keyCombo: row.combo
                onDidChange: combo => root.model.setKeyCombo(row.rowId, combo)
            }
            ToggleSwitch {
                objectName: "switch:" + row.rowId
                text: row.title
                checked: row.on
                onToggled: root.model.setInMenuBar(row.rowId, checked)
            }
        }
    }
}
