import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.SpeechSettings

// The settings window's "Speech" page: the default voice for reading replies
// aloud, and the whisper model that on-device dictation recognizes with.
Rectangle {
    id: root

    property var selectedTab
    property SpeechSettingsScreenModel model: SpeechSettingsScreenModel {}

    objectName: "speechSettingsScreen"
    implicitWidth: 600
    implicitHeight: column.implicitHeight + 40
    color: Theme.windowBackground

    TrackScreen {
        name: "SpeechSettingsScreen"
        screenClass: "SpeechSettingsScreen"
        onInViewChanged: if (inView) root.model.refresh()
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 20
            width: flick.width - 48
            spacing: 16

            Text {
                text: qsTr("Speech")
                font: Theme.title3
                color: Theme.textPrimary
            }

            SectionHeader { text: qsTr("Speech") }
            Card {
                FormField {
                    title: qsTr("Default Voice")
                    labelWidth: 200
                    Item {
                        implicitHeight: voiceButton.implicitHeight
                        AbstractButton {
                            id: voiceButton
                            objectName: "voicePicker"
                            anchors.right: parent.right
                            implicitWidth: voiceLabel.implicitWidth
                            implicitHeight: voiceLabel.implicitHeight
                            Accessible.name: qsTr("Default Voice")
                            contentItem: DropMenuLabel {
                                id: voiceLabel
                                text: root.model.defaultVoiceLabel
                            }
                            onClicked: voiceMenu.popup(voiceButton, 0, voiceButton.height + 4)
                            KitMenu {
                                id: voiceMenu
                                objectName: "voiceMenu"
                                Repeater {
                                    model: root.model.voiceChoices
                                    KitMenuItem {
                                        required property var modelData
                                        required property int index
                                        objectName: "voiceChoice" + index
                                        text: modelData.label
                                        checkable: true
                                        checked: root.model.defaultSpeechVoice === modelData.value
                                        onTriggered: root.model.defaultSpeechVoice = modelData.value
                                    }
                                }
                            }
                        }
                    }
                }
            }

            SectionHeader { text: qsTr("On-device Recognition") }
            Card {
                Repeater {
                    model: root.model.recognitionModels
                    FormField {
                        id: row
                        required property var modelData
                        objectName: "recognitionModel_" + modelData.name
                        labelWidth: 260
                        label: Component {
                            ColumnLayout {
                                spacing: 2
                                RowLayout {
                                    spacing: 6
                                    Text {
                                        text: row.modelData.displayName
                                        textFormat: Text.PlainText
                                        font: Theme.body
                                        color: Theme.textPrimary
                                    }
                                    Badge {
                                        objectName: "inUseBadge"
                                        visible: row.modelData.inUse
                                        preset: "success"
                                        text: qsTr("In use")
                                    }
                                }
                                Text {
                                    text: row.modelData.note + " · " + row.modelData.size
                                    textFormat: Text.PlainText
                                    font: Theme.footnote
                                    color: Theme.textSecondary
                                }
                            }
                        }
                        Item {
                            implicitHeight: Math.max(action.implicitHeight, bar.implicitHeight)
                            implicitWidth: 160
                            ProgressBar {
                                id: bar
                                objectName: "downloadProgress"
                                visible: row.modelData.downloading
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.right: cancel.left
                                anchors.rightMargin: 8
                                width: 90
                                value: root.model.downloadProgress
                            }
                            PlainIconButton {
                                id: cancel
                                objectName: "cancelDownload"
                                visible: row.modelData.downloading
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.right: parent.right
                                symbol: "xmark.circle.fill"
                                symbolSize: 14
                                accessibilityLabel: qsTr("Cancel")
                                onClicked: root.model.cancelDownload()
                            }
                            LinearButton {
                                id: action
                                objectName: "modelAction_" + row.modelData.name
                                visible: !row.modelData.downloading && !row.modelData.installed
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.right: parent.right
                                text: qsTr("Download")
                                onClicked: root.model.downloadModel(row.modelData.name)
                            }
                            ShapedBorderedButton {
                                objectName: "modelRemove_" + row.modelData.name
                                visible: !row.modelData.downloading && row.modelData.installed
                                anchors.verticalCenter: parent.verticalCenter
                                anchors.right: parent.right
                                text: qsTr("Remove")
                                onClicked: root.model.removeModel(row.modelData.name)
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "recognitionNote"
                textFormat: Text.PlainText
                Layout.fillWidth: true
                Layout.leftMargin: 4
                text: root.model.downloadError.length > 0
                      ? qsTr("The download failed: %1").arg(root.model.downloadError)
                      : qsTr("Live dictation recognizes speech on this computer with the model in use; nothing you say leaves it.")
                font: Theme.footnote
                color: root.model.downloadError.length > 0 ? Theme.warning : Theme.textSecondary
                wrapMode: Text.WordWrap
            }
        }
    }

    component SectionHeader: Text {
        textFormat: Text.PlainText
        font: Theme.footnote
        color: Theme.textSecondary
        Layout.leftMargin: 4
        Layout.bottomMargin: -10
    }

    component Card: Rectangle {
        default property alias rows: rowsColumn.data
        Layout.fillWidth: true
        implicitHeight: rowsColumn.implicitHeight
        radius: 8
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        ColumnLayout {
            id: rowsColumn
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }
}
