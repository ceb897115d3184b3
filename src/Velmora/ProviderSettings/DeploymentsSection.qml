import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// Azure deployments and Volcano endpoints: which deployment or endpoint id
// serves which model. A heading row and one row per pair once a mapping
// exists, then the two entry fields and the add button.
ColumnLayout {
    id: root

    required property KeyBasedProviderEditor editor

    spacing: 6
    visible: editor.showDeployments

    SectionHeader { text: qsTr("Deployments") }

    FormSection {
        Layout.fillWidth: true

        SectionRow {
            visible: root.editor.hasModelMapping
            verticalPadding: 6
            RowLayout {
                Text { text: qsTr("Name"); font: Theme.font(Theme.subheadline.pixelSize, Font.Bold); color: Theme.textPrimary }
                Item { Layout.fillWidth: true }
                Text { text: qsTr("Model"); font: Theme.font(Theme.subheadline.pixelSize, Font.Bold); color: Theme.textPrimary }
            }
        }

        Repeater {
            model: root.editor.modelMapping
            delegate: SectionRow {
                id: pairRow
                required property var modelData
                objectName: "deployment:" + modelData.key
                verticalPadding: 6
                RowLayout {
                    spacing: 12
                    Text {
                        text: pairRow.modelData.key
                        textFormat: Text.PlainText
                        font: Theme.monoFont(Theme.subheadline.pixelSize)
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                        // Two equal halves: widths from the row would make the layout chase itself.
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                    Text {
                        text: pairRow.modelData.value
                        textFormat: Text.PlainText
                        font: Theme.monoFont(Theme.subheadline.pixelSize)
                        color: Theme.textSecondary
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignRight
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                    }
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: pairMenu.popup()
                }
                KitMenu {
                    id: pairMenu
                    Action {
                        text: qsTr("Delete")
                        property bool destructive: true
                        onTriggered: root.editor.removeModelMapping(pairRow.modelData.key)
                    }
                }
            }
        }

        SectionRow {
            verticalPadding: 6
            RowLayout {
                spacing: 8
                InputField {
                    objectName: "deploymentKeyField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    placeholderText: "ep-xxxxx-xxx"
                    Accessible.name: qsTr("Endpoint")
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    value: root.editor.newModelMappingKey
                    onEdited: root.editor.newModelMappingKey = text
                }
                InputField {
                    objectName: "deploymentModelField"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    placeholderText: qsTr("Model name")
                    Accessible.name: qsTr("Model")
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                    value: root.editor.newModelMappingValue
                    onEdited: root.editor.newModelMappingValue = text
                    onAccepted: root.editor.addModelMappingFromFields()
                }
            }
        }

        SectionRow {
            verticalPadding: 4
            PlainRowButton {
                objectName: "addDeploymentButton"
                text: qsTr("Add Deployment")
                Accessible.name: qsTr("Add model mapping")
                enabled: root.editor.canAddModelMapping
                onClicked: root.editor.addModelMappingFromFields()
            }
        }
    }
}
