import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The model ids the provider offers beyond those known for its vendor: one
// row per id (removed by its button or the context menu), a field for a new
// id, and for providers that list their models, a browser of that list.
ColumnLayout {
    id: root

    required property ProviderEditor editor

    spacing: 6
    visible: editor.showCustomModels

    SectionHeader { text: qsTr("Custom models (optional)") }

    FormSection {
        Layout.fillWidth: true

        Repeater {
            model: root.editor.customModels
            delegate: SectionRow {
                id: modelRow
                required property string modelData
                required property int index
                objectName: "customModel:" + modelData
                verticalPadding: 6
                RowLayout {
                    spacing: 8
                    Text {
                        Layout.fillWidth: true
                        text: modelRow.modelData
                        textFormat: Text.PlainText
                        font: Theme.callout
                        color: Theme.textPrimary
                        elide: Text.ElideMiddle
                    }
                    PlainIconButton {
                        objectName: "removeCustomModel"
                        implicitWidth: 24
                        implicitHeight: 24
                        focusPolicy: Qt.TabFocus
                        symbol: "xmark.circle.fill"
                        symbolSize: 15
                        // Each reads with its model.
                        accessibilityLabel: qsTr("Remove custom model %1").arg(modelRow.modelData)
                        onClicked: root.editor.removeCustomModel(modelRow.modelData)
                    }
                }
                TapHandler {
                    acceptedButtons: Qt.RightButton
                    onTapped: rowMenu.popup()
                }
                KitMenu {
                    id: rowMenu
                    Action {
                        text: qsTr("Delete")
                        property bool destructive: true
                        onTriggered: root.editor.removeCustomModel(modelRow.modelData)
                    }
                }
            }
        }

        SectionRow {
            visible: root.editor.showModelNameTextField
            verticalPadding: 6
            InputField {
                id: newName
                objectName: "newModelNameField"
                placeholderText: qsTr("Input new model name")
                value: root.editor.newModelName
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                Accessible.name: qsTr("Custom models (optional)")
                onEdited: root.editor.newModelName = text
                onAccepted: root.editor.submitNewModelName()
                onActiveFocusChanged: root.editor.modelNameFocused = activeFocus
            }
        }

        SectionRow {
            verticalPadding: 6
            // Looks like an empty field; a click shows the real one.
            AbstractButton {
                id: addModel
                objectName: "addCustomModelButton"
                focusPolicy: Qt.TabFocus
                implicitHeight: 30
                hoverEnabled: true
                Accessible.name: qsTr("Input new model name")
                onClicked: root.editor.addModelButtonClicked()
                contentItem: Text {
                    leftPadding: 10
                    text: qsTr("Input new model name")
                    font: Theme.body
                    color: Theme.placeholderText
                    verticalAlignment: Text.AlignVCenter
                }
                background: ControlOutline {
                    color: addModel.hovered ? Theme.controlBackground : Theme.primaryBackground
                    opacity: 0.8
                }
            }
        }

        SectionRow {
            visible: root.editor.showBrowse
            verticalPadding: 4
            RowLayout {
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: qsTr("Choose models from provider")
                    font: Theme.body
                    color: Theme.textPrimary
                    elide: Text.ElideRight
                }
                // As wide as its label and a little padding, so that the label
                // ends near the fields' right edge above it.
                Item {
                    implicitWidth: browse.implicitContentWidth + 16
                    implicitHeight: 30
                    PlainRowButton {
                        id: browse
                        objectName: "browseModelsButton"
                        anchors.fill: parent
                        visible: !root.editor.fetchingModels
                        text: qsTr("Browse")
                        Accessible.name: qsTr("Browse models from provider")
                        onClicked: root.editor.fetchModels()
                    }
                    StrokeProgress {
                        objectName: "browseProgress"
                        anchors.centerIn: parent
                        visible: root.editor.fetchingModels
                        implicitWidth: 16
                        implicitHeight: 16
                        padding: 0
                    }
                }
            }
        }
    }

    // The new field takes the focus when the editor asks for it.
    Connections {
        target: root.editor
        function onModelNameFieldChanged() {
            if (root.editor.modelNameFocused && !newName.activeFocus)
                newName.forceActiveFocus()
        }
    }
}
