import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.PreviewSupport
import MorphMenu
import Velmora.Menus

// A redesign of the input bar's controls as a study, one under the other: a
// floating model menu beside a native menu with the same list, the chat-mode
// panel, an export menu, the thinking panel, an empty panel and a row of
// tools whose tools button opens a floating menu. Nothing changes any state;
// the export entry writes "Clicked".
Rectangle {
    id: root

    implicitWidth: 500
    implicitHeight: 500
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: "#f5a25d" }
        GradientStop { position: 0.5; color: "#5b8def" }
        GradientStop { position: 1; color: "#e5636b" }
    }

    Binding { target: MorphMenuStyle; property: "dark"; value: Theme.dark }

    component CapsuleLabel: MaterialSurface {
        property alias text: label.text
        property alias symbol: icon.name
        material: "bar"
        implicitWidth: row.implicitWidth + 16
        implicitHeight: row.implicitHeight + 10
        radius: height / 2
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            SymbolImage { id: icon; size: 14; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
            Text { textFormat: Text.PlainText; id: label; visible: text.length > 0; font: Theme.body; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
        }
    }
    component PlainLabel: Row {
        property alias text: label.text
        property alias symbol: icon.name
        spacing: 5
        SymbolImage { id: icon; size: 14; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
        Text { textFormat: Text.PlainText; id: label; font: Theme.body; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: root.width - 32
            spacing: 12

            // 1. The model menus.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 12
                MorphMenu {
                    objectName: "floatingModelMenu"
                    useZoom: true
                    label: Component {
                        MaterialSurface {
                            material: "bar"
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 20
                            SymbolImage { anchors.centerIn: parent; name: "chevron.up"; size: 14; color: Theme.textPrimary }
                        }
                    }
                    menu: Component { ModelMenuContent {} }
                }
                DialogButton {
                    objectName: "nativeModelMenu"
                    text: "System Menu"
                    onClicked: nativeModels.popup(this, 0, height + 4)
                    KitMenu {
                        id: nativeModels
                        Action { text: "Gemini 3.1 Pro Preview" }
                        Action { text: "Claude Sonnet 4.5" }
                        KitMenu {
                            title: "GPT"
                            Action { text: "GPT 5.2 Mini" }
                            Action { text: "GPT 5.2 Nano" }
                        }
                        Action { text: "GPT 5.2"; checkable: true; checked: true }
                        Action { text: "GPT 4o Search Preview" }
                        Action { text: "Seed 1.6" }
                        Action { text: "GLM 4.7" }
                        KitMenu {
                            title: "GPT"
                            Action { text: qsTr("GPT 5.2") }
                        }
                    }
                }
            }

            // 2. The chat modes.
            MockPanel {
                Layout.alignment: Qt.AlignHCenter
                MenuRow { title: "Chat"; subtitle: qsTr("Answers questions simply"); symbol: "brain" }
                MenuRow { title: "Agent"; subtitle: qsTr("Runs tools"); symbol: "brain" }
            }

            // 3. Export.
            DialogButton {
                Layout.alignment: Qt.AlignHCenter
                objectName: "exportMenu"
                contentItem: Row {
                    spacing: 2
                    SymbolImage { name: "square.and.arrow.up"; size: 14; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: qsTr("Export"); font: Theme.body; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                    SymbolImage { name: "chevron.right"; size: 10; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                }
                onClicked: exportMenu.popup(this, 0, height + 4)
                KitMenu {
                    id: exportMenu
                    Action { text: qsTr("Export › As"); icon.name: "square.and.arrow.up"; onTriggered: Preview.writeLine(qsTr("Clicked")) }
                }
            }

            // 4. Thinking.
            MockPanel {
                Layout.alignment: Qt.AlignHCenter
                fixedWidth: 180
                MenuRow { title: qsTr("Fast"); subtitle: qsTr("Less thinking, quicker answers"); symbol: "bolt.circle" }
                MenuRow { title: qsTr("Think"); subtitle: qsTr("Deep thinking"); symbol: "brain" }
            }

            // 5. An empty panel.
            MockPanel { Layout.alignment: Qt.AlignHCenter; fixedWidth: 240 }

            // 6. The tools.
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                spacing: 10
                SymbolImage { name: "plus"; size: 16; color: Theme.textPrimary }
                PlainLabel { text: qsTr("Think"); symbol: "lightbulb" }
                MorphMenu {
                    objectName: "floatingToolsMenu"
                    useZoom: true
                    label: Component { CapsuleLabel { text: qsTr("Tools"); symbol: "hammer" } }
                    menu: Component { ToolsMenuContent {} }
                }
                PlainLabel { text: qsTr("Search"); symbol: "globe" }
                CapsuleLabel { symbol: "mic" }
            }
        }
    }
}
