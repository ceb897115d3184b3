import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Translation

// The translation settings: one row that opens the language page, where the
// languages the translation pickers offer are chosen and ordered.
Item {
    id: root

    TrackScreen { name: "TranslationSettingsScreen" }

    implicitWidth: 540
    implicitHeight: 520

    Rectangle { anchors.fill: parent; color: Theme.windowBackground }

    StackView {
        id: stack
        objectName: "translationSettingsStack"
        anchors.fill: parent
        initialItem: entry
    }

    Component {
        id: entry
        Item {
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 20
                spacing: 12
                Text {
                    text: qsTr("Translation")
                    font: Theme.title3
                    color: Theme.textPrimary
                }
                FormSection {
                    Layout.fillWidth: true
                    AbstractButton {
                        objectName: "languagesRow"
                        Layout.fillWidth: true
                        implicitHeight: 40
                        hoverEnabled: true
                        Accessible.name: qsTr("Translation Languages")
                        onClicked: stack.push(languagePage)
                        background: Rectangle {
                            anchors.fill: parent
                            anchors.margins: 3
                            radius: 6
                            color: parent.down ? Theme.fillTertiary : parent.hovered ? Theme.fillQuaternary : "transparent"
                        }
                        contentItem: RowLayout {
                            spacing: 10
                            SymbolImage { Layout.leftMargin: 12; name: "globe"; size: 16; color: Theme.textSecondary }
                            Text {
                                Layout.fillWidth: true
                                text: qsTr("Translation Languages")
                                font: Theme.body
                                color: Theme.textPrimary
                            }
                            SymbolImage { Layout.rightMargin: 12; name: "chevron.right"; size: 10; color: Theme.textTertiary }
                        }
                    }
                }
            }
        }
    }

    Component {
        id: languagePage
        TranslationLanguageSettingsScreen {
            onBack: stack.pop()
        }
    }
}
