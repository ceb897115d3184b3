import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.MessageRendering
import Velmora.ChatScreen
import Velmora.QuickAccess

// One model's answer on the ask, translate and polish tabs: the text as it
// streams (with the caret), the error of a failed answer below what arrived,
// and Copy and Speech. Speech reads the whole answer from its start, with
// the voice of the speech settings; the card keeps its own speaker. With
// showModelPicker the toolbar ends with the model's menu: another model
// (modelChosen, with the card's own id) or Remove; the card itself stays as
// it is, its caller makes the new one. The panel shows no such menu.
ColumnLayout {
    id: root

    property QuickAccessAnswer answer
    // The model entry whose answer this is.
    property string modelId
    property string modelName
    property string providerId
    property bool showModelPicker: false

    signal modelChosen(string modelId, string providerId, string model)
    signal removeChosen()
    // Whether the answer has text; the text itself is read only when a
    // button takes it (the view follows it in C++ while it streams).
    readonly property bool hasText: answer !== null && answer.hasText
    readonly property bool failed: answer !== null && answer.status === QuickAccessAnswer.Failed

    objectName: "quickAccessResult"
    spacing: 10

    QuickAccessSpeaker { id: speaker }

    PrintingText {
        objectName: "answerText"
        Layout.fillWidth: true
        source: root.answer ? root.answer.textSource : null
        isStreaming: root.answer !== null && root.answer.isStreaming
        font: Theme.body
    }

    RowLayout {
        objectName: "errorRow"
        visible: root.failed && root.answer.lastError.length > 0
        Layout.fillWidth: true
        spacing: 5
        readonly property color tone: root.hasText ? Theme.textSecondary : Theme.textPrimary

        SymbolImage {
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 1
            name: "exclamationmark.triangle"
            size: 14
            color: parent.tone
        }
        TextEdit {
            Layout.fillWidth: true
            text: root.answer ? root.answer.lastError : ""
            font: Theme.subheadline
            color: parent.tone
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            selectionColor: Theme.selection
            textFormat: TextEdit.PlainText
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        AnimatedSymbolButton {
            objectName: "copyButton"
            symbol: "doc.on.doc"
            accessibilityLabel: qsTr("Copy")
            color: Theme.textPrimary
            enabled: root.hasText
            onClicked: if (root.hasText) MessageText.copy(root.answer.text)
        }
        T.Button {
            id: speech
            objectName: "speechButton"
            implicitWidth: 28
            implicitHeight: 28
            enabled: root.hasText
            // No hover look, so no hover (see AnimatedSymbolButton).
            hoverEnabled: false
            opacity: enabled ? 1.0 : 0.4
            Accessible.name: qsTr("Speech")
            onClicked: if (root.hasText) speaker.speak(root.answer.text)
            contentItem: Item {
                SymbolImage {
                    anchors.centerIn: parent
                    name: "speaker.wave.2"
                    size: 16
                    color: Theme.textPrimary
                }
            }
            background: null
        }
        Item { Layout.fillWidth: true }
        AbstractButton {
            id: modelButton
            objectName: "modelMenuButton"
            visible: root.showModelPicker
            focusPolicy: Qt.TabFocus
            Layout.maximumWidth: root.width / 2
            implicitWidth: modelRow.implicitWidth
            implicitHeight: 28
            Accessible.name: qsTr("Select Model")
            onClicked: {
                const menu = modelMenu.item
                menu.popup(modelButton, modelButton.width - menu.width, modelButton.height + 4)
            }
            contentItem: Item {}
            background: null

            RowLayout {
                id: modelRow
                anchors.fill: parent
                spacing: 4
                Text {
                    Layout.fillWidth: true
                    text: ModelBadges.displayName(root.modelName)
                    textFormat: Text.PlainText
                    font: Theme.subheadline
                    color: modelButton.hovered ? Theme.textPrimary : Theme.textSecondary
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                SymbolImage {
                    name: "chevron.up.chevron.down"
                    size: 9
                    color: Theme.textSecondary
                }
            }

            // Made only for a card that shows it: the panel's cards go without.
            Loader {
                id: modelMenu
                active: root.showModelPicker
                sourceComponent: menuComponent
            }
        }
    }

    Component {
        id: menuComponent
        KitMenu {
            objectName: "modelMenu"
            ProviderModelSelectionMenu {
                objectName: "modelPicker"
                title: qsTr("Model")
                selectedModel: root.modelName
                selectedProviderId: root.providerId
                onPicked: (providerId, model) => root.modelChosen(root.modelId, providerId, model)
            }
            KitMenuSeparator {}
            KitMenuItem {
                objectName: "removeModel"
                text: qsTr("Remove")
                destructive: true
                onTriggered: root.removeChosen()
            }
        }
    }
}
