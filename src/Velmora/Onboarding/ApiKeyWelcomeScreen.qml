import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Onboarding

// Asks for an OpenAI key before the first use: where it comes from, in three
// steps, a hidden field for it, and Get Started, which checks it with the
// service and keeps it in the keyring when it works.
Item {
    id: root

    property ApiKeyWelcomeModel model: ApiKeyWelcomeModel {}
    readonly property int iconSize: 25

    implicitWidth: 600
    implicitHeight: 470

    TrackScreen { name: "ApiKeyWelcomeScreen" }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "Velmora"
            font.family: Theme.fontFamily
            font.pixelSize: Theme.headline.pixelSize
            font.bold: true
            color: Theme.textPrimary
        }

        Text {
            objectName: "apiKeyHeading"
            Layout.fillWidth: true
            Layout.topMargin: 30
            Layout.bottomMargin: 30
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            textFormat: Text.StyledText
            text: qsTr("You need a %1 account to continue").arg("<b>ChatGPT</b>")
            font: Theme.title3
            color: Theme.textPrimary
        }

        ColumnLayout {
            Layout.leftMargin: 40
            Layout.rightMargin: 16
            spacing: 30

            RowLayout {
                spacing: 15
                StepSymbol { name: "1.circle.fill" }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    wrapMode: Text.Wrap
                    text: qsTr("Open %1").arg("<a href=\"" + root.model.apiKeysPageURL + "\">"
                                              + root.model.apiKeysPageURL + "</a>")
                    linkColor: Theme.link
                    font: Theme.body
                    color: Theme.textPrimary
                    onLinkActivated: link => Qt.openUrlExternally(link)
                    HoverHandler { cursorShape: parent.hoveredLink ? Qt.PointingHandCursor : Qt.ArrowCursor }
                }
            }
            RowLayout {
                spacing: 15
                StepSymbol { name: "2.circle.fill" }
                Text {
                    Layout.fillWidth: true
                    textFormat: Text.StyledText
                    text: qsTr("Click <b>Create new secret key</b>")
                    font: Theme.body
                    color: Theme.textPrimary
                }
            }
            RowLayout {
                spacing: 15
                StepSymbol { name: "3.circle.fill"; Layout.alignment: Qt.AlignTop }
                ColumnLayout {
                    spacing: 10
                    Text {
                        text: qsTr("Copy & Paste your API Key")
                        font: Theme.body
                        color: Theme.textPrimary
                    }
                    RowLayout {
                        spacing: 15
                        ApiKeyInput {
                            id: keyInput
                            objectName: "apiKeyInput"
                            Layout.preferredWidth: 280
                            Layout.maximumWidth: 280
                            title: qsTr("API Key")
                            placeholder: "sk-****************"
                            apiKey: root.model.apiKey
                            onApiKeyChanged: root.model.apiKey = apiKey
                            Connections {
                                target: root.model
                                // The model trims what arrives: the field shows what is kept.
                                function onApiKeyChanged() { keyInput.apiKey = root.model.apiKey }
                            }
                        }
                        Item {
                            objectName: "activitySlot"
                            Layout.preferredWidth: 40
                            Layout.preferredHeight: 40
                            StrokeProgress {
                                objectName: "checkProgress"
                                anchors.centerIn: parent
                                visible: root.model.validating
                                implicitWidth: 18
                                implicitHeight: 18
                                strokeWidth: 2
                                padding: 0
                            }
                        }
                    }
                }
            }
        }

        AbstractButton {
            id: getStarted
            objectName: "getStarted"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 16
            hoverEnabled: true
            text: qsTr("Get Started")
            Accessible.name: text
            leftPadding: 30
            rightPadding: 30
            topPadding: 10
            bottomPadding: 10
            onClicked: root.model.getStarted()
            contentItem: Text {
                text: getStarted.text
                textFormat: Text.PlainText
                font: Theme.title3
                color: "white"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle {
                radius: 8
                opacity: getStarted.down ? 0.8 : getStarted.hovered ? 0.92 : 1
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#2F7BF6" }
                    GradientStop { position: 1; color: "#22C3E6" }
                }
            }
        }

        Item { Layout.fillHeight: true }
    }

    AlertDialog {
        objectName: "apiKeyAlert"
        title: root.model.errorMessage
        shown: root.model.showError
        onClosed: root.model.showError = false
    }

    component StepSymbol: SymbolImage {
        size: root.iconSize
        color: Theme.accentColor
    }
}
