import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion

// The content of the autocompletion result window: where the text came from,
// the editable input, the model, the preview switch and the three actions,
// and (with the preview on) the answer with Insert and Copy.
Rectangle {
    id: root

    required property AutoCompletionFloatWindow window

    objectName: "autoCompletionFloatWindow"
    implicitWidth: 500 + 2 * 16
    implicitHeight: layout.implicitHeight + 2 * 16
    radius: 10
    color: Theme.bubbleBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            AutoCompletionAppNameView {
                appName: root.window.appName
                appIcon: root.window.appIcon
            }
            Item { Layout.fillWidth: true }
            AutocompletionCloseButton { onClose: root.window.close() }
        }

        AutoCompletionContentTextEditor {
            objectName: "contentEditor"
            Layout.fillWidth: true
            text: root.window.content
            onTextChanged: if (text !== root.window.content) root.window.content = text
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            // The model's name gives way first when the row is short of room.
            AutoCompletionModelSelectButton {
                window: root.window
                Layout.fillWidth: true
                Layout.minimumWidth: 80
                Layout.maximumWidth: implicitWidth
            }
            AutoCompletionPreviewButton {
                enablePreview: root.window.enablePreview
                onToggledPreview: root.window.enablePreview = !root.window.enablePreview
            }
            Item { Layout.fillWidth: true; Layout.minimumWidth: 0 }
            AutocompletionTranslateButton { window: root.window }
            AutoCompletionTextButton {
                objectName: "rewriteButton"
                text: qsTr("Rewrite")
                readonly property bool selfGenerating: root.window.generating && root.window.isSelfGenerating(root.window.rewriteId)
                symbol: selfGenerating ? "stop.circle" : ""
                enabled: !(root.window.generating && root.window.isOtherGenerating(root.window.rewriteId))
                onClicked: selfGenerating ? root.window.stop() : root.window.rewrite()
            }
            AutocompletionPromptButton { window: root.window }
        }

        Text {
            objectName: "errorMessage"
            visible: root.window.errorMessage.length > 0 && !root.window.generating
            Layout.fillWidth: true
            text: root.window.errorMessage
            textFormat: Text.PlainText
            font: Theme.footnote
            color: Theme.destructive
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }

        Rectangle {
            objectName: "previewSection"
            visible: root.window.enablePreview
            Layout.fillWidth: true
            implicitHeight: previewColumn.implicitHeight + 20
            radius: 8
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.2)

            ColumnLayout {
                id: previewColumn
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 10
                spacing: 10

                AutoCompletionContentTextEditor {
                    objectName: "previewEditor"
                    Layout.fillWidth: true
                    outlined: false
                    placeholder: qsTr("Preview results...")
                    text: root.window.previewResult
                    onTextChanged: if (text !== root.window.previewResult) root.window.previewResult = text
                }

                RowLayout {
                    spacing: 8
                    AutoCompletionTextButton {
                        objectName: "insertButton"
                        visible: root.window.hasAppName
                        text: qsTr("Insert into %1").arg(root.window.appName)
                        background: Rectangle {
                            radius: height / 2
                            color: "transparent"
                            border.width: 1
                            border.color: Theme.textSecondary
                        }
                        onClicked: root.window.insert()
                    }
                    AbstractButton {
                        id: copyButton
                        objectName: "copyButton"
                        implicitWidth: 30
                        implicitHeight: 24
                        focusPolicy: Qt.TabFocus
                        Accessible.name: qsTr("Copy")
                        onClicked: { root.window.copy(); bounce.restart() }
                        contentItem: Item {
                            SymbolImage {
                                id: copySymbol
                                anchors.centerIn: parent
                                name: "doc.on.doc"
                                size: 15
                                color: Theme.textSecondary
                            }
                        }
                        SequentialAnimation {
                            id: bounce
                            NumberAnimation { target: copySymbol; property: "anchors.verticalCenterOffset"; to: 3; duration: 90 }
                            NumberAnimation { target: copySymbol; property: "anchors.verticalCenterOffset"; to: 0; duration: 160; easing.type: Easing.OutBack }
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }
    }
}
