import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// The prompt sheet: a conversation's name and system prompt ("Change
// prompt"), or the name and prompt of a new prompt conversation ("Create
// prompt", hasConversation false). Save is enabled once the prompt (for a
// conversation) or the name (for a new prompt) is not empty, blanks
// counting as text; it hands both texts on exactly as typed, then closes,
// unless the owner reports a failure (set `failure` while handling
// submitted), which the sheet shows and stays open. Cancel changes nothing.
//
//     AddPromptSheet { hasConversation: false; onSubmitted: (name, prompt) => ... }
Popup {
    id: root

    property bool hasConversation: true
    property string initialTitle
    property string initialPrompt
    // Set by the owner when saving failed.
    property string failure
    // Bind this instead of visible (or call open()).
    property bool shown: false

    signal submitted(string title, string prompt)
    signal dismissed()

    readonly property bool canSave: hasConversation ? promptField.text.length > 0 : titleField.text.length > 0
    readonly property real lineHeight: Math.ceil(metrics.lineSpacing)

    function save() {
        if (!canSave)
            return
        failure = ""
        submitted(titleField.text, promptField.text)
        if (failure.length === 0)
            close()
    }

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onAboutToShow: {
        titleField.text = initialTitle
        promptField.text = initialPrompt
        failure = ""
    }
    onClosed: dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(520, parent ? parent.width - 48 : 520)
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    background: Rectangle {
        radius: 14
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    FontMetrics { id: metrics; font: Theme.body }

    SheetFocus {
        popup: root
        name: sheetTitle.text
        initialItem: root.hasConversation ? promptField : titleField
    }

    // The form's look: a field on the text background, its rim in the accent
    // colour while it has the keyboard.
    component FieldBackground: Rectangle {
        property bool active: false
        radius: 7
        color: Theme.textBackground
        border.width: 1
        border.color: active ? Theme.accentColor : Theme.controlBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 8

        Label {
            id: sheetTitle
            objectName: "promptSheetTitle"
            text: root.hasConversation ? qsTr("Change prompt") : qsTr("Create prompt")
            textFormat: Text.PlainText
            font: Theme.title3
            color: Theme.textPrimary
            Layout.bottomMargin: 6
        }

        Label { text: qsTr("Name"); font: Theme.subheadline; color: Theme.textSecondary }
        TextField {
            id: titleField
            objectName: "promptTitleField"
            Layout.fillWidth: true
            placeholderText: qsTr("Name")
            Accessible.name: qsTr("Name")
            font: Theme.body
            color: Theme.textPrimary
            placeholderTextColor: Theme.placeholderText
            selectionColor: Theme.selection
            selectedTextColor: Theme.textPrimary
            leftPadding: 8
            rightPadding: 8
            background: FieldBackground { implicitHeight: 30; active: titleField.activeFocus }
            property bool ownsFocusIndicator: true
            // Return saves, as the default button would.
            onAccepted: root.save()
        }

        Label {
            text: qsTr("Prompt")
            font: Theme.subheadline
            color: Theme.textSecondary
            Layout.topMargin: 6
        }
        // Three lines at least, forty at most (and no more than the window
        // leaves); beyond that the prompt scrolls.
        FieldBackground {
            active: promptField.activeFocus
            Layout.fillWidth: true
            Layout.preferredHeight: {
                const wanted = Math.min(Math.max(promptField.contentHeight, 3 * root.lineHeight), 40 * root.lineHeight)
                const room = root.parent ? root.parent.height - 48 - 2 * root.padding - 210 : wanted
                return Math.max(3 * root.lineHeight, Math.min(wanted, room)) + 16
            }
            Flickable {
                id: promptScroller
                anchors.fill: parent
                anchors.margins: 8
                anchors.rightMargin: 4
                contentWidth: width
                contentHeight: promptField.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                ScrollBar.vertical: ScrollBar {
                    policy: promptScroller.contentHeight > promptScroller.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
                }
                TextArea.flickable: TextArea {
                    id: promptField
                    objectName: "promptTextField"
                    placeholderText: qsTr("Prompt")
                    Accessible.name: qsTr("Prompt")
                    property bool ownsFocusIndicator: true
                    wrapMode: TextArea.Wrap
                    textFormat: TextEdit.PlainText
                    font: Theme.body
                    color: Theme.textPrimary
                    placeholderTextColor: Theme.placeholderText
                    selectionColor: Theme.selection
                    selectedTextColor: Theme.textPrimary
                    padding: 0
                    rightPadding: 8
                    background: null
                }
            }
        }

        Label {
            objectName: "promptFailure"
            visible: root.failure.length > 0
            Layout.fillWidth: true
            text: root.failure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.destructive
            font: Theme.footnote
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 10
            spacing: 10
            Item { Layout.fillWidth: true }
            DialogButton {
                objectName: "promptCancel"
                text: qsTr("Cancel")
                onClicked: root.close()
            }
            DialogButton {
                objectName: "promptSaveButton"
                text: qsTr("Save")
                prominent: true
                enabled: root.canSave
                onClicked: root.save()
            }
        }
    }
}
