import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Accounts

// The sheet of a used-up cloud quota: the notice, the tokens used in all,
// and what images, chat and voice chat used. Asks the cloud each time it
// comes on screen.
Item {
    id: root

    property InsufficientQuotaViewModel viewModel: InsufficientQuotaViewModel {}

    implicitWidth: 440
    implicitHeight: Math.min(620, column.implicitHeight + 40)

    TrackScreen {
        name: "InsufficientQuotaScreen"
        onInViewChanged: if (inView) root.viewModel.load()
    }

    Rectangle {
        anchors.fill: parent
        gradient: ChatLinearGradient {}
    }

    component FeatureRow: Rectangle {
        id: feature
        property string symbol
        property color tint
        property string title
        property string figure
        Layout.fillWidth: true
        implicitHeight: featureRow.implicitHeight + 32
        radius: 8
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        RowLayout {
            id: featureRow
            anchors.fill: parent
            anchors.margins: 16
            spacing: 13
            Rectangle {
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                radius: 8
                color: Qt.rgba(feature.tint.r, feature.tint.g, feature.tint.b, 0.15)
                SymbolImage {
                    anchors.centerIn: parent
                    name: feature.symbol
                    size: 18
                    color: feature.tint
                }
            }
            Text {
                Layout.fillWidth: true
                text: feature.title
                textFormat: Text.PlainText
                font: Theme.font(Theme.body.pixelSize, Font.DemiBold)
                color: Theme.textPrimary
                elide: Text.ElideRight
            }
            Text {
                objectName: "figure:" + feature.title
                Layout.alignment: Qt.AlignBaseline
                text: feature.figure
                textFormat: Text.PlainText
                font: Theme.font(Theme.title2.pixelSize, Font.Bold)
                color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignBaseline
                text: qsTr("tokens")
                font: Theme.caption
                color: Theme.textSecondary
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 15

            RowLayout {
                Layout.topMargin: 4
                spacing: 8
                Text {
                    text: qsTr("Velmora")
                    font: Theme.font(22, Font.Bold)
                    color: Theme.textPrimary
                }
                Rectangle {
                    implicitWidth: cloudWord.implicitWidth + 16
                    implicitHeight: cloudWord.implicitHeight + 6
                    radius: 6
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#2f6bff" }
                        GradientStop { position: 1; color: "#19c6e6" }
                    }
                    Text {
                        id: cloudWord
                        anchors.centerIn: parent
                        text: "CLOUD"
                        font.family: Theme.fontFamily
                        font.pixelSize: 15
                        font.weight: Font.Black
                        font.italic: true
                        font.letterSpacing: -0.4
                        color: "#ffffff"
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.bottomMargin: 8
                implicitHeight: notice.implicitHeight + 24
                radius: 8
                color: Qt.rgba(Theme.destructive.r, Theme.destructive.g, Theme.destructive.b, 0.1)
                Text {
                    id: notice
                    objectName: "quotaNotice"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    text: qsTr("Your tokens has been used up.")
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: Theme.font(Theme.body.pixelSize, Font.DemiBold)
                    color: Theme.destructive
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 10
                Text {
                    objectName: "quotaTotal"
                    text: qsTr("%1 tokens used in").arg(root.viewModel.totalUsedText)
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.body.pixelSize, Font.DemiBold)
                    color: Theme.textPrimary
                }
                FeatureRow {
                    symbol: "photo"
                    tint: "#e8663d"
                    title: qsTr("Images")
                    figure: root.viewModel.imagesText
                }
                FeatureRow {
                    symbol: "bubble.left"
                    tint: "#2f6bff"
                    title: qsTr("Chat")
                    figure: root.viewModel.chatText
                }
                FeatureRow {
                    symbol: "waveform"
                    tint: "#1fae6b"
                    title: qsTr("Voice Chat")
                    figure: root.viewModel.voiceChatText
                }
            }
        }
    }

    ErrorAlertDialog {
        objectName: "quotaAlert"
        alert: root.viewModel.alert
    }
}
