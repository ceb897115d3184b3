import QtQuick
import QtQuick.Templates as T
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.ChatInputBar

// The chat input bar: the rounded panel under a conversation's messages.
// Rows: the attached images (while there are any), the text field, and the
// controls: attach, think, search, tools, then new topic and one trailing
// slot that holds the microphone or the send/stop button.
//
//     BottomBar { conversation: chatState }   // a ConversationState
//     BottomBar { onSubmitted: (text, images) => ... }
//     BottomBar { model: someBottomBarModel }  // a model made elsewhere
//
// Return sends (Shift+Return breaks the line), Ctrl+L starts a new topic, a
// pasted image is attached. See BottomBarModel for what a submit does.
Item {
    id: root

    property BottomBarModel model: BottomBarModel {}
    property QtObject conversation: null
    // The text size of the field (the "fontSize" setting).
    property int fontSize: 14
    readonly property alias field: field
    readonly property alias toolButton: tools
    readonly property alias micButton: mic
    // The controls show their symbols only (the row is short of room).
    readonly property bool compact: (thinking.visible && thinking.item ? thinking.item.fullImplicitWidth + controls.spacing : 0)
                                    + (search.visible && search.item ? search.item.fullImplicitWidth + controls.spacing : 0)
                                    + tools.implicitWidth > controlsSlot.width

    signal submitted(string text, var images)

    implicitWidth: 600
    implicitHeight: column.implicitHeight

    readonly property BottomBarModel barModel: model
    // The focus ring of the field goes round the whole panel.
    readonly property real focusRingRadius: 20

    Binding {
        target: root.model
        property: "conversation"
        value: root.conversation
        when: root.conversation !== null
        // The model lets go of a chat that goes away itself; restoring the
        // value it had before would hand it a chat this bar no longer shows.
        restoreMode: Binding.RestoreNone
    }
    Connections {
        target: root.model
        function onSubmitted(text, images) { root.submitted(text, images) }
        function onInputChanged() { if (field.text !== root.model.input) field.text = root.model.input }
    }

    // The panel: an accent wash under the bar material, a hairline rim.
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.1)
    }
    Rectangle {
        anchors.fill: parent
        radius: 20
        color: Qt.rgba(Theme.secondaryBackground.r, Theme.secondaryBackground.g, Theme.secondaryBackground.b, 0.82)
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 0

        // The attached images and a pasted text, made the first time there
        // are any: most chats have neither. By URL, so that neither is
        // compiled with the bar (the images' spinner brings a module of Qt
        // of its own).
        OnDemand {
            id: pendingImages
            objectName: "pendingImages"
            visible: root.barModel.pendingImages.length > 0
            wanted: visible
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 10
            Component.onCompleted: setSource("PendingImagesView.qml", { images: root.barModel.pendingImages })
            onLoaded: {
                item.images = Qt.binding(() => root.barModel.pendingImages)
                item.removeRequested.connect(image => root.barModel.removeImage(image))
            }
        }

        OnDemand {
            id: pastedText
            objectName: "pastedText"
            visible: root.barModel.hasPastedText
            wanted: visible
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 10
            Component.onCompleted: setSource("PastedTextChip.qml", { summary: root.barModel.pastedTextSummary })
            onLoaded: {
                item.summary = Qt.binding(() => root.barModel.pastedTextSummary)
                item.removeRequested.connect(() => root.barModel.removePastedText())
            }
        }

        MessageInputField {
            id: field
            objectName: "messageField"
            placeholder: qsTr("Write a message...")
            fontSize: root.fontSize
            // The text starts where the attach symbol below starts.
            insetLeading: 5
            insetTrailing: 5
            focusRingItem: root
            Layout.fillWidth: true
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            Layout.topMargin: 12
            onTextChanged: if (barModel.input !== text) barModel.input = text
            onSubmitted: barModel.submit()
            Component.onCompleted: {
                text = barModel.input
                barModel.watchPaste(field.textArea)
            }
        }

        RowLayout {
            objectName: "controlsRow"
            Layout.fillWidth: true
            Layout.preferredHeight: 46
            Layout.leftMargin: 10
            Layout.rightMargin: 10
            spacing: 8

            ImagePickButton {
                model: barModel
                Layout.leftMargin: 5
                Layout.rightMargin: 5
            }

            // The answer controls, then the flexible space up to new topic.
            Item {
                id: controlsSlot
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumWidth: 0
                clip: true

                Row {
                    id: controls
                    objectName: "answerControls"
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    // Made the first time the model offers them: many models
                    // neither reason nor search, and a bar comes with every chat.
                    // By URL, so that neither is compiled with the bar either.
                    OnDemand {
                        id: thinking
                        wanted: root.barModel.thinking.available
                        visible: root.barModel.thinking.available
                        Component.onCompleted: setSource("ThinkingEffortToggleButton.qml",
                                                         { model: root.barModel.thinking, iconOnly: root.compact })
                        onLoaded: {
                            item.model = Qt.binding(() => root.barModel.thinking)
                            item.iconOnly = Qt.binding(() => root.compact)
                        }
                    }
                    OnDemand {
                        id: search
                        wanted: root.barModel.search.available
                        visible: root.barModel.search.available
                        Component.onCompleted: setSource("SearchModeButton.qml",
                                                         { model: root.barModel.search, iconOnly: root.compact })
                        onLoaded: {
                            item.model = Qt.binding(() => root.barModel.search)
                            item.iconOnly = Qt.binding(() => root.compact)
                        }
                    }
                    ToolButton { id: tools; model: barModel.tools }
                }
            }

            BottomBarPlainButton {
                objectName: "newTopic"
                symbol: "eraser"
                tint: Theme.primaryForegroundColor
                tooltip: qsTr("Start new topic")
                enabled: barModel.newTopicEnabled
                Accessible.name: qsTr("New Topic")
                onClicked: barModel.newTopic()
            }

            Item {
                objectName: "trailingSlot"
                implicitWidth: barModel.trailingSlot === BottomBarModel.Microphone ? mic.implicitWidth : send.implicitWidth
                implicitHeight: 26

                MicButton {
                    id: mic
                    model: barModel.mic
                    visible: barModel.trailingSlot === BottomBarModel.Microphone
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                }
                T.AbstractButton {
                    id: send
                    objectName: "sendStop"
                    visible: barModel.trailingSlot === BottomBarModel.SendStop
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 34
                    implicitHeight: 26
                    focusPolicy: Qt.TabFocus
                    opacity: barModel.showsStop || barModel.canSend ? 1 : 0.4
                    Accessible.name: barModel.showsStop ? qsTr("Stop generating") : qsTr("Send")
                    onClicked: barModel.showsStop ? barModel.stopGenerating() : barModel.submit()
                    background: Item {}
                    contentItem: Item {
                        SymbolImage {
                            anchors.centerIn: parent
                            name: barModel.showsStop ? "stop.circle.fill" : "arrow.up.circle.fill"
                            size: 26
                            color: Theme.primaryForegroundColor
                        }
                    }
                }
            }
        }
    }

    Shortcut {
        objectName: "newTopicShortcut"
        sequence: "Ctrl+L"
        enabled: barModel.newTopicEnabled
        onActivated: barModel.newTopic()
    }

    // The field takes the keyboard focus shortly after the bar shows.
    Timer {
        interval: 100
        running: true
        onTriggered: field.isFocused = true
    }

    // The window's remembered choices: windows of the application name
    // themselves (sceneId); a bar elsewhere remembers them while it lives.
    readonly property string windowSceneId: Window.window && Window.window.sceneId !== undefined
                                            ? String(Window.window.sceneId) : ""
    Binding {
        target: root.model
        property: "windowId"
        value: root.windowSceneId
    }

    Component.onCompleted: {
        barModel.windowId = root.windowSceneId
        barModel.appear()
    }
}
