import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The last section of an editor: Validate, which checks the settings with the
// provider. While the check runs a spinner takes its place, with Cancel for a
// provider that is slow to answer.
FormSection {
    id: root

    required property ProviderEditor editor

    SectionRow {
        verticalPadding: 4
        Item {
            implicitHeight: 32
            PlainRowButton {
                objectName: "validateButton"
                anchors.fill: parent
                visible: !root.editor.validating
                text: qsTr("Validate")
                Accessible.name: qsTr("Validate")
                enabled: root.editor.canValidate
                onClicked: root.editor.validate()
            }
            RowLayout {
                anchors.centerIn: parent
                visible: root.editor.validating
                spacing: 10
                StrokeProgress {
                    objectName: "validateProgress"
                    implicitWidth: 16
                    implicitHeight: 16
                    strokeWidth: 2
                    padding: 0
                    Layout.alignment: Qt.AlignVCenter
                }
                Text {
                    text: qsTr("Validating…")
                    font: Theme.body
                    color: Theme.textSecondary
                    Layout.alignment: Qt.AlignVCenter
                }
                PlainRowButton {
                    objectName: "cancelValidationButton"
                    implicitWidth: 70
                    text: qsTr("Cancel")
                    onClicked: root.editor.cancelValidation()
                }
            }
        }
    }
}
