import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Accounts

// The page of a team invitation: what joining gives, the server's address in
// full, and Join, which stores the team (nothing is sent to the server) and
// closes the sheet. An invitation that cannot be joined says why instead.
Item {
    id: root

    property string domain
    property string token
    property JoinTeamViewModel viewModel: JoinTeamViewModel {
        domain: root.domain
        token: root.token
    }

    implicitWidth: 460
    implicitHeight: Math.max(400, bar.height + intro.implicitHeight + footer.implicitHeight + 48)

    TrackScreen { name: "JoinTeamScreen" }

    Connections {
        target: root.viewModel
        function onJoined() { GlobalSheet.dismiss() }
    }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52
        LogoBadge { anchors.centerIn: parent }
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: footer.top
        contentWidth: width
        contentHeight: intro.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: intro
            width: Math.min(parent.width - 48, 420)
            x: (parent.width - width) / 2
            y: 8
            spacing: 8

            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: qsTr("Join Team")
                font: Theme.font(Theme.largeTitle.pixelSize, Font.Bold)
                color: Theme.textPrimary
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.bottomMargin: 32
                text: qsTr("Start now, and enjoy AI wherever you are")
                font: Theme.body
                color: Theme.textSecondary
            }
            IntroFeatureRow {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                icon: "ipad.and.iphone"
                title: qsTr("Every Computer")
                description: qsTr("Join the team with the same invitation on each computer you use")
            }
        }
    }

    ColumnLayout {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 20
        spacing: 10

        Text {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Team server")
            font: Theme.caption
            color: Theme.textTertiary
        }
        Text {
            objectName: "joinServer"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            text: root.viewModel.serverText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            font: Theme.monoFont(Theme.footnote.pixelSize)
            color: Theme.textSecondary
        }
        Text {
            objectName: "joinRefusal"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            visible: text.length > 0
            text: root.viewModel.refusal
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.footnote
            color: Theme.destructive
        }
        TeamActionButton {
            objectName: "joinButton"
            Layout.fillWidth: true
            Layout.leftMargin: 40
            Layout.rightMargin: 40
            font: Theme.font(Theme.headline.pixelSize, Font.Bold)
            text: qsTr("Join")
            enabled: root.viewModel.canJoin
            onClicked: root.viewModel.join()
        }
    }

    ErrorAlertDialog {
        objectName: "joinAlert"
        alert: root.viewModel.alert
    }
}
