import QtQuick
import Velmora.Theme
import Velmora.ChatScreen
import Velmora.Sheets

// The alerts and sheets of a chat, each shown while its flag of the state is
// set and clearing it when it closes. An action that can fail again runs
// after the close, so that a new failure opens its alert afresh. Each one is
// made the first time its flag is set and kept from then on: opening a chat
// builds none of them.
Item {
    id: root

    required property ConversationScreenModel screen

    OnDemand {
        wanted: root.screen.showSendError
        sourceComponent: AlertDialog {
            objectName: "sendFailureAlert"
            title: root.screen.sendFailureTitle
            message: root.screen.sendFailureMessage
            shown: root.screen.showSendError
            buttons: [
                { text: qsTr("Cancel"), role: "cancel" },
                { text: qsTr("Resend"), role: "default", action: function() { Qt.callLater(() => root.screen.resend()) } }
            ]
            onClosed: root.screen.showSendError = false
        }
    }

    OnDemand {
        wanted: root.screen.showError
        sourceComponent: AlertDialog {
            objectName: "errorAlert"
            title: root.screen.errorMessage
            shown: root.screen.showError
            buttons: [{ text: qsTr("OK"), role: "cancel" }]
            onClosed: root.screen.showError = false
        }
    }

    OnDemand {
        wanted: root.screen.showEmptyServicesGuide
        sourceComponent: AlertDialog {
            objectName: "gettingStartedAlert"
            title: qsTr("Get Started with AI")
            message: root.screen.gettingStartedMessage
            shown: root.screen.showEmptyServicesGuide
            buttons: [
                { text: qsTr("Use My Accounts"), role: "default",
                  action: function() { root.screen.openSettingsPage("providers") } },
                { text: qsTr("Download Models"), role: "default",
                  action: function() { root.screen.openSettingsPage("mlx") } },
                { text: qsTr("Cancel"), role: "cancel" }
            ]
            onClosed: root.screen.showEmptyServicesGuide = false
        }
    }

    OnDemand {
        wanted: root.screen.showConsentAlert
        sourceComponent: AlertDialog {
            objectName: "consentAlert"
            title: qsTr("AI Features & Privacy")
            message: root.screen.consentMessage
            shown: root.screen.showConsentAlert
            buttons: [
                { text: qsTr("Cancel"), role: "cancel" },
                { text: qsTr("Agree & Continue"), role: "default", action: function() { Qt.callLater(() => root.screen.consentAndSend()) } }
            ]
            onClosed: root.screen.showConsentAlert = false
        }
    }

    OnDemand {
        wanted: root.screen.showPromptChangeSheet
        sourceComponent: AddPromptSheet {
            id: promptSheet
            objectName: "promptSheet"
            hasConversation: root.screen.hasConversation
            initialTitle: root.screen.promptTitle
            initialPrompt: root.screen.promptText
            shown: root.screen.showPromptChangeSheet
            // A failure keeps the sheet open and shows there.
            onSubmitted: (title, prompt) => promptSheet.failure = root.screen.savePrompt(title, prompt)
            onDismissed: root.screen.showPromptChangeSheet = false
        }
    }

    OnDemand {
        wanted: root.screen.showIconPicker
        sourceComponent: IconPickerSheet {
            objectName: "iconSheet"
            symbols: root.screen.iconChoices
            selectedIcon: root.screen.selectedIcon
            shown: root.screen.showIconPicker
            onChosen: name => root.screen.selectedIcon = name
            onDismissed: {
                root.screen.showIconPicker = false
                root.screen.iconSheetClosed()
            }
        }
    }
}
