import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.SpeechSettings

// The settings window's "Azure TTS" page: the region and key of the Azure
// speech service (hidden when the vendor cloud relays it), the voices picked
// for reading aloud, and every voice the service offers, by locale.
Rectangle {
    id: root

    property var selectedTab
    property AzureTTSSettingsScreenModel model: AzureTTSSettingsScreenModel {}

    // The genders the service gives its voices, shown translated.
    readonly property var genders: [QT_TR_NOOP("Female"), QT_TR_NOOP("Male"), QT_TR_NOOP("Neutral")]

    objectName: "azureTTSSettingScreen"
    implicitWidth: 600
    implicitHeight: column.implicitHeight + 40
    color: Theme.windowBackground

    TrackScreen {
        name: "AzureTTSSettingsScreen"
        screenClass: "AzureTTSSettingsScreen"
        onInViewChanged: if (inView) root.model.appear()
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
                text: qsTr("Azure")
                font: Theme.title3
                color: Theme.textPrimary
            }

            ColumnLayout {
                objectName: "keySection"
                visible: !root.model.cloudMode
                Layout.fillWidth: true
                spacing: 6
                SectionHeader { text: qsTr("Key"); Layout.bottomMargin: 0 }
                Card {
                    FormField {
                        title: qsTr("Region")
                        Item {
                            implicitHeight: regionButton.implicitHeight
                            AbstractButton {
                                id: regionButton
                                objectName: "regionPicker"
                                anchors.right: parent.right
                                implicitWidth: regionLabel.implicitWidth
                                implicitHeight: regionLabel.implicitHeight
                                Accessible.name: qsTr("Region")
                                contentItem: DropMenuLabel {
                                    id: regionLabel
                                    text: root.model.region
                                }
                                onClicked: regionMenu.popup(regionButton, 0, regionButton.height + 4)
                                KitMenu {
                                    id: regionMenu
                                    objectName: "regionMenu"
                                    Repeater {
                                        model: root.model.regions
                                        KitMenuItem {
                                            required property string modelData
                                            text: modelData
                                            checkable: true
                                            checked: root.model.region === modelData
                                            onTriggered: root.model.region = modelData
                                        }
                                    }
                                }
                            }
                        }
                    }
                    FormField {
                        title: qsTr("Key")
                        InputField {
                            objectName: "keyField"
                            fieldLabel: qsTr("Key")
                            Layout.fillWidth: true
                            echoMode: TextInput.Password
                            placeholderText: qsTr("Key")
                            value: root.model.token
                            onEdited: root.model.token = text
                        }
                    }
                    FormField {
                        title: ""
                        Item {
                            implicitHeight: validateButton.implicitHeight
                            LinearButton {
                                id: validateButton
                                objectName: "validateButton"
                                anchors.right: parent.right
                                enabled: !root.model.loading
                                text: qsTr("Validate & Save")
                                contentItem: RowLayout {
                                    spacing: 6
                                    BusyIndicator {
                                        visible: root.model.loading
                                        running: visible
                                        Layout.preferredWidth: 14
                                        Layout.preferredHeight: 14
                                    }
                                    SymbolImage {
                                        visible: !root.model.loading
                                        name: "link"
                                        size: 14
                                        color: validateButton.contentColor
                                    }
                                    Text {
                                        text: validateButton.text
                                        textFormat: Text.PlainText
                                        font: validateButton.font
                                        color: validateButton.contentColor
                                    }
                                }
                                onClicked: root.model.validate()
                            }
                        }
                    }
                }
                Text {
                    Layout.leftMargin: 4
                    text: "<a href=\"https://azure.microsoft.com/products/ai-services/text-to-speech\">" + qsTr("Azure TTS Service") + "</a>"
                    textFormat: Text.StyledText
                    font: Theme.footnote
                    color: Theme.textSecondary
                    linkColor: Theme.accentColor
                    onLinkActivated: link => Qt.openUrlExternally(link)
                }
            }

            SectionHeader { text: qsTr("Voice") }
            Card {
                objectName: "selectedVoices"
                Text {
                    visible: root.model.selectedVoices.length === 0
                    Layout.margins: 12
                    text: qsTr("Please select from the list below:")
                    font: Theme.footnote
                    color: Theme.textSecondary
                }
                Repeater {
                    model: root.model.selectedVoices
                    VoiceRow {
                        required property var modelData
                        voice: modelData
                        showLocale: true
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.preferredHeight: 30
                Layout.bottomMargin: -10
                SectionHeader {
                    Layout.alignment: Qt.AlignBottom
                    Layout.bottomMargin: 0
                    text: qsTr("Select Voice")
                }
                Item { Layout.fillWidth: true }
                BusyIndicator {
                    objectName: "voiceLoading"
                    visible: root.model.loadingVoice
                    running: visible
                    Layout.alignment: Qt.AlignBottom
                    Layout.preferredWidth: 16
                    Layout.preferredHeight: 16
                }
            }
            Card {
                objectName: "voiceGroups"
                Text {
                    objectName: "voicesHint"
                    visible: !root.model.setUp && root.model.groupedVoices.length === 0
                    Layout.margins: 12
                    text: qsTr("Validate & Save a key, and the voices of the service show here.")
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                    font: Theme.footnote
                    color: Theme.textSecondary
                }
                Repeater {
                    model: root.model.groupedVoices
                    ColumnLayout {
                        id: group
                        required property var modelData
                        property bool expanded: false
                        Layout.fillWidth: true
                        spacing: 0
                        AbstractButton {
                            objectName: "group_" + group.modelData.locale
                            Layout.fillWidth: true
                            implicitHeight: 36
                            onClicked: group.expanded = !group.expanded
                            Accessible.name: group.modelData.locale
                            contentItem: RowLayout {
                                spacing: 8
                                SymbolImage {
                                    Layout.leftMargin: 12
                                    name: group.expanded ? "chevron.down" : "chevron.right"
                                    size: 10
                                    color: Theme.textTertiary
                                }
                                Text {
                                    text: group.modelData.locale
                                    textFormat: Text.PlainText
                                    font: Theme.body
                                    color: Theme.textPrimary
                                }
                                Item { Layout.fillWidth: true }
                                Badge {
                                    Layout.rightMargin: 12
                                    text: String(group.modelData.count)
                                }
                            }
                        }
                        Repeater {
                            model: group.expanded ? group.modelData.voices : []
                            VoiceRow {
                                required property var modelData
                                voice: modelData
                                showLocale: false
                            }
                        }
                    }
                }
            }
        }
    }

    AlertDialog {
        objectName: "azureAlert"
        title: root.model.errorMessage
        shown: root.model.showError
        onClosed: root.model.showError = false
    }

    component VoiceRow: Item {
        id: row
        property var voice
        property bool showLocale
        readonly property bool selected: root.model.selectedVoices && root.model.isSelected(voice)
        Layout.fillWidth: true
        implicitHeight: 34
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 8
            spacing: 8
            PlainIconButton {
                objectName: "toggleVoice:" + row.voice.shortName
                symbol: row.selected ? "xmark" : "plus"
                symbolSize: 12
                accessibilityLabel: row.selected ? qsTr("Remove Voice") : qsTr("Add Voice")
                onClicked: root.model.toggleVoice(row.voice)
            }
            Text {
                text: row.voice.localName
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                visible: row.showLocale
                text: row.voice.locale
                textFormat: Text.PlainText
                font: Theme.footnote
                color: Theme.textSecondary
            }
            Text {
                text: qsTr(row.voice.gender)
                textFormat: Text.PlainText
                font: Theme.footnote
                color: Theme.textSecondary
            }
            PlainIconButton {
                objectName: "playVoice:" + row.voice.shortName
                Layout.preferredWidth: 40
                symbol: "speaker.wave.2.fill"
                symbolSize: 14
                accessibilityLabel: qsTr("Speech")
                onClicked: root.model.playSample(row.voice)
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
