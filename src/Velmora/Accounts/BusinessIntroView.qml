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
                    text: "团队版"
                    font: Theme.font(Theme.largeTitle.pixelSize, Font.Bold)
                    fontSizeMode: Text.HorizontalFit
                    minimumPixelSize: Math.round(Theme.largeTitle.pixelSize * 0.8)
                    color: Theme.textPrimary
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: "仅需一个 API Key 即可让整个团队享受服务"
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
                        { icon: "server.rack", title: "私有部署", description: "您完全掌握数据安全" },
                        { icon: "applescript", title: "超级简单", description: "只需一行命令即可完成部署" },
                        { icon: "key.icloud", title: "API Key 管理", description: "管理您的 API Key，可以添加多个来轮询" },
                        { icon: "person.badge.key", title: "用户管理", description: "使用 Velmora 管理和邀请用户来使用" },
                        { icon: "bolt.shield", title: "快速接入", description: "您的团队成员都可以使用 Velmora 快速接入" }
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
