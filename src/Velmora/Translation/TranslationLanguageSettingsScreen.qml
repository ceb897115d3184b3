import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Translation

// The languages the translation pickers offer, in the user's order: enabled
// ones can be dragged into order or removed (never the last one), the others
// added. Every change is stored at once.
Item {
    id: root

    property TranslationLanguageSettings settings: TranslationLanguageSettings {}
    property bool showsBack: true
    signal back()

    implicitWidth: 540
    implicitHeight: 640

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 6

            RowLayout {
                Layout.bottomMargin: 8
                spacing: 6
                AbstractButton {
                    objectName: "backButton"
                    visible: root.showsBack
                    implicitWidth: 24
                    implicitHeight: 24
                    Accessible.name: qsTr("Back")
                    onClicked: root.back()
                    contentItem: Item { SymbolImage { anchors.centerIn: parent; name: "chevron.left"; size: 12; color: Theme.textSecondary } }
                    background: Rectangle { radius: 6; color: parent.hovered ? Theme.fillQuaternary : "transparent" }
                }
                Text {
                    text: qsTr("Translation Languages")
                    font: Theme.title3
                    color: Theme.textPrimary
                }
            }

            Text {
                Layout.leftMargin: 4
                text: qsTr("Enabled Languages")
                font: Theme.footnote
                color: Theme.textSecondary
            }
            FormSection {
                objectName: "enabledSection"
                Layout.fillWidth: true
                Repeater {
                    id: enabledRows
                    model: root.settings.enabled
                    delegate: TranslationLanguageRow {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        objectName: "enabled:" + modelData.code
                        name: modelData.name
                        showSeparator: index > 0
                        adds: false
                        actionVisible: root.settings.canRemove
                        draggable: true
                        rowIndex: index
                        onAction: root.settings.remove(modelData.code)
                        onMoveRequested: (from, to) => root.settings.move(from, to)
                    }
                }
            }

            Text {
                visible: root.settings.available.length > 0
                Layout.topMargin: 14
                Layout.leftMargin: 4
                text: qsTr("Available Languages")
                font: Theme.footnote
                color: Theme.textSecondary
            }
            FormSection {
                objectName: "availableSection"
                visible: root.settings.available.length > 0
                Layout.fillWidth: true
                Repeater {
                    model: root.settings.available
                    delegate: TranslationLanguageRow {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        objectName: "available:" + modelData.code
                        name: modelData.name
                        showSeparator: index > 0
                        adds: true
                        onAction: root.settings.add(modelData.code)
                    }
                }
            }
        }
    }
}
