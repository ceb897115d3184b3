import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components
import Velmora.Sheets

// What both provider editors show around their own sections: the scrolling
// form, the custom models section, Validate, Save in the bar while adding,
// the message alert and the model-fetch sheet.
Item {
    id: page

    required property ProviderEditor editor
    default property alias sections: own.data

    property string navigationTitle: editor.title
    property Component navigationAction: editor.editMode ? null : saveAction
    function leaving() { editor.leave() }

    Component.onCompleted: editor.appear()

    // The editor's title followed by "SettingsScreen" ("OpenAISettingsScreen").
    TrackScreen { name: page.editor.screenName }

    Flickable {
        id: flick
        objectName: "editorForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        // A click outside a field ends its editing. The handler is the
        // Flickable's own: one on the page would never see a press, as the
        // Flickable above it takes every press the fields leave.
        TapHandler { onTapped: page.forceActiveFocus() }

        ColumnLayout {
            id: form
            width: Math.min(flick.width - 48, 600)
            x: (flick.width - width) / 2
            y: 20
            spacing: 20

            ColumnLayout {
                id: own
                Layout.fillWidth: true
                spacing: 20
            }

            CustomModelsSection {
                Layout.fillWidth: true
                editor: page.editor
            }

            ValidateSection {
                Layout.fillWidth: true
                editor: page.editor
            }
        }
    }

    Component {
        id: saveAction
        LinearButton {
            objectName: "saveButton"
            text: qsTr("Save")
            insetHeight: 4
            insetWidth: 14
            enabled: page.editor.canSave
            onClicked: page.editor.save()
        }
    }

    AlertDialog {
        objectName: "editorAlert"
        title: page.editor.errorMessage
        shown: page.editor.showError
        onClosed: page.editor.showError = false
    }

    ProviderFetchModelSheet {
        editor: page.editor
    }
}
