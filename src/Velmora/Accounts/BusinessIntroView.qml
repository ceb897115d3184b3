import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Accounts

// The introduction of team servers: five features, and Continue (pinned to
// the bottom) to set one up.
Item {
    id: root

    signal continueRequested()

    implicitWidth: 520
    implicitHeight: 600

    Flickable {
        id: flick
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: continueButton.top
        anchors.bottomMargin: 12
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 48, 460)
            x: (flick.width - width) / 2
            y: 16
            spacing: 20

            ColumnLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 10
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Team Edition")
                    font: Theme.font(Theme.largeTitle.pixelSize, Font.Bold)
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(Theme.largeTitle.pixelSize * 0.8)
                    color: Theme.textPrimary
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("One API key serves your whole team")
                    font: Theme.footnote
                    color: Theme.textSecondary
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                spacing: 32
                Repeater {
                    model: [
                        { icon: "server.rack", title: qsTr("Private Deployment"), description: qsTr("You keep full control of your data") },
                        { icon: "applescript", title: qsTr("Super Simple"), description: qsTr("Deploy it with a single command") },
                        { icon: "key.icloud", title: qsTr("API Key Management"), description: qsTr("Manage your API keys, and add several to take turns") },
                        { icon: "person.badge.key", title: qsTr("User Management"), description: qsTr("Manage and invite the users of Velmora") },
                        { icon: "bolt.shield", title: qsTr("Join in Seconds"), description: qsTr("Every member of your team joins with Velmora in seconds") }
                    ]
                    delegate: IntroFeatureRow {
                        required property var modelData
                        Layout.fillWidth: true
                        icon: modelData.icon
                        title: modelData.title
                        description: modelData.description
                    }
                }
            }
        }
    }

    TeamActionButton {
        id: continueButton
        objectName: "continueButton"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 40
        anchors.rightMargin: 40
        anchors.bottomMargin: 20
        minimumHeight: 40
        font: Theme.font(Theme.headline.pixelSize, Font.Bold)
        text: qsTr("Continue")
        onClicked: root.continueRequested()
    }
}
