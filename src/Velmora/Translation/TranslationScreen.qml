import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Translation

// Translates a typed or pasted text with every chosen model side by side:
// the languages, the models and Translate on top, the text in a box with its
// speech button and counter, one card per model under it. Each window keeps
// its text and results while the screen is away.
Item {
    id: root

    TrackScreen { name: "TranslateScreen" }

    property bool inPopover: false
    property TranslationViewModel viewModel: TranslationViewModel {}
    property string toastContent
    property bool shouldShowToast: false
    // The window whose memory this screen keeps (it may go before the screen).
    property var sceneWindow: null

    implicitWidth: 760
    implicitHeight: 640

    function translate() {
        editor.textArea.focus = false
        root.viewModel.startTranslation()
    }
    function showToast(text) {
        root.toastContent = text
        root.shouldShowToast = true
        toastTimer.restart()
    }

    Component.onCompleted: {
        root.sceneWindow = root.Window.window
        root.viewModel.appear(root.sceneWindow)
        editor.textArea.forceActiveFocus()
        focusAgain.start()
    }
    Component.onDestruction: root.viewModel.disappear(root.sceneWindow)

    Connections {
        target: root.viewModel
        function onFailed(message) { root.showToast(message) }
        function onNoService() { root.showToast(qsTr("No service found. Add a provider in Settings ▸ Providers.")) }
    }
    Timer { id: focusAgain; interval: 50; onTriggered: editor.textArea.forceActiveFocus() }
    Timer { id: toastTimer; interval: 1500; onTriggered: root.shouldShowToast = false }
    Shortcut {
        sequences: ["Ctrl+Return", "Ctrl+Enter"]
        enabled: root.viewModel.inputText.length > 0
        onActivated: root.translate()
    }

    Rectangle { anchors.fill: parent; color: Theme.windowBackground }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "popoverHeader"
            visible: root.inPopover
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            color: Theme.primaryBackground
            Text {
                anchors.verticalCenter: parent.verticalCenter
                x: 30
                text: qsTr("Translation")
                font: Theme.headline
                color: Theme.textPrimary
            }
        }

        RowLayout {
            objectName: "topBar"
            Layout.fillWidth: true
            Layout.topMargin: 10
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            spacing: 8

            TranslationLanguageButton {
                objectName: "sourceLanguage"
                source: true
                selectedLanguageIdentifier: root.viewModel.sourceLang
                recentLanguages: root.viewModel.recentSourceLanguages
                onPicked: (identifier, recent) => {
                    root.viewModel.recentSourceLanguages = recent
                    root.viewModel.sourceLang = identifier
                }
            }
            AbstractButton {
                objectName: "swapButton"
                implicitWidth: 32
                implicitHeight: 32
                Accessible.name: qsTr("Switch languages")
                onClicked: root.viewModel.swapLanguages()
                contentItem: Item {
                    SymbolImage { anchors.centerIn: parent; name: "arrow.left.arrow.right"; size: 16; color: Theme.textTertiary }
                }
                background: Rectangle { radius: 6; color: parent.hovered ? Theme.fillQuaternary : "transparent" }
            }
            TranslationLanguageButton {
                objectName: "targetLanguage"
                source: false
                selectedLanguageIdentifier: root.viewModel.targetLang
                recentLanguages: root.viewModel.recentTargetLanguages
                onPicked: (identifier, recent) => {
                    root.viewModel.recentTargetLanguages = recent
                    root.viewModel.targetLang = identifier
                }
            }
            Item { Layout.fillWidth: true }
            TranslationModelButton {
                objectName: "modelButton"
                viewModel: root.viewModel
            }
            LinearButton {
                objectName: "translateButton"
                text: qsTr("Translate")
                enabled: root.viewModel.inputText.length > 0
                onClicked: root.translate()
            }
        }

        ScrollView {
            id: scroll
            objectName: "scroll"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.topMargin: 16
            contentWidth: availableWidth
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            ColumnLayout {
                width: scroll.availableWidth
                spacing: 0

                Rectangle {
                    id: inputBox
                    objectName: "inputBox"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.preferredHeight: 200
                    radius: 8
                    color: Theme.primaryBackground
                    border.width: 1
                    border.color: Theme.purpleLinearColor1

                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 1
                        spacing: 0

                        PlainTextEditor {
                            id: editor
                            objectName: "editor"
                            accessibleName: qsTr("Text to Translate")
                            Layout.fillWidth: true
                            Layout.fillHeight: true
                            inset: Qt.size(12, 12)
                            text: root.viewModel.inputText
                            textArea.font: Theme.font(root.viewModel.fontSize)
                            textArea.color: Theme.textPrimary
                            textArea.rightPadding: 36 // the Clear button
                            textArea.onTextChanged: root.viewModel.inputText = textArea.text
                        }
                        RowLayout {
                            Layout.fillWidth: true
                            Layout.minimumHeight: 40
                            Layout.leftMargin: 16
                            Layout.rightMargin: 16
                            SpeechButton {
                                objectName: "inputSpeech"
                                speechText: root.viewModel.inputText
                                languageIdentifier: root.viewModel.sourceLang
                                enabled: speechModel.available && root.viewModel.inputText.length > 0
                            }
                            Item { Layout.fillWidth: true }
                            Text {
                                objectName: "counter"
                                readonly property int count: root.viewModel.characterCount
                                textFormat: Text.StyledText
                                text: count > 5000
                                      ? qsTr("%1 / 5000").arg("<font color=\"" + Theme.destructive + "\">" + count + "</font>")
                                      : qsTr("%1 / 5000").arg(count)
                                font: Theme.footnote
                                color: Theme.textTertiary
                            }
                        }
                    }

                    // The placeholder, over the editor while it is empty and not focused.
                    Text {
                        objectName: "placeholder"
                        x: 13
                        y: 13
                        text: qsTr("Enter text")
                        font: Theme.font(root.viewModel.fontSize)
                        color: Theme.placeholderText
                        opacity: !editor.textArea.activeFocus && root.viewModel.inputText.length === 0 ? 1 : 0
                        TapHandler { onTapped: editor.textArea.forceActiveFocus() }
                    }
                    AbstractButton {
                        objectName: "clearButton"
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.topMargin: 12
                        anchors.rightMargin: 16
                        implicitWidth: 20
                        implicitHeight: 20
                        opacity: root.viewModel.inputText.length > 0 ? 1 : 0
                        enabled: opacity > 0
                        Accessible.name: qsTr("Clear text")
                        onClicked: {
                            root.viewModel.clear()
                            editor.textArea.forceActiveFocus()
                        }
                        contentItem: Item {
                            SymbolImage { anchors.centerIn: parent; name: "xmark.circle.fill"; size: 16; color: Theme.textTertiary }
                        }
                        background: Item {}
                    }
                }

                ColumnLayout {
                    objectName: "results"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.topMargin: 16
                    Layout.bottomMargin: 16
                    spacing: 16
                    Repeater {
                        model: root.viewModel.results
                        delegate: TranslatedView {
                            required property var modelData
                            Layout.fillWidth: true
                            viewModel: modelData
                            fontSize: root.viewModel.fontSize
                            onDeleteRequested: root.viewModel.removeResult(modelData)
                        }
                    }
                }
            }
        }
    }

    Rectangle {
        objectName: "toast"
        visible: root.shouldShowToast
        anchors.centerIn: parent
        width: Math.min(toastText.implicitWidth + 32, root.width - 40)
        height: toastText.implicitHeight + 24
        radius: 8
        color: Theme.secondaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        Text {
            id: toastText
            anchors.centerIn: parent
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.toastContent
            textFormat: Text.PlainText
            font: Theme.font(13, Font.Medium)
            color: Theme.destructive
        }
    }
}
