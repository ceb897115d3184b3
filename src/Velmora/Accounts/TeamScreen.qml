import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.ProviderSettings
import Velmora.Accounts

// The dashboard of a stored team. For the administrator: the server's API
// keys and members (one virtualised list, so thousands of either scroll
// smoothly), each member's spending of the last 30 days, add and delete
// (after a question), new tokens and invitations. For anyone: Exit Team,
// which forgets the team on this machine after a question. Loads each time
// it is shown, and after either sheet closes.
Item {
    id: root

    property string teamId
    property TeamDashboardModel viewModel: TeamDashboardModel { teamId: root.teamId }
    property string navigationTitle: viewModel.title
    property Component navigationAction: spinner
    // The team was left: the owner takes the page away.
    signal closed()

    implicitWidth: 600
    implicitHeight: 640

    TrackScreen {
        id: track
        name: "TeamScreen"
        onInViewChanged: if (inView) root.viewModel.load()
    }
    Component.onCompleted: root.viewModel.confirmProvider = confirm.provider

    Connections {
        target: root.viewModel
        function onClosed() { root.closed() }
    }

    Component {
        id: spinner
        BusyIndicator {
            objectName: "teamLoading"
            visible: root.viewModel.loading
            running: visible
            implicitWidth: 22
            implicitHeight: 22
        }
    }

    // Made once for all rows.
    readonly property font keyFont: Theme.monoFont(Theme.footnote.pixelSize)
    readonly property font badgeFont: Theme.monoFont(Theme.caption.pixelSize, Font.Bold)
    readonly property real columnWidth: Math.min(width - 48, 600)
    readonly property real columnX: (width - columnWidth) / 2

    ConfirmProviderView {
        id: confirm
        anchors.fill: parent

        ListView {
            id: list
            objectName: "teamRows"
            width: root.width
            height: root.height
            model: root.viewModel.rows
            boundsBehavior: Flickable.StopAtBounds
            reuseItems: true
            clip: true
            cacheBuffer: 400
            ScrollBar.vertical: ScrollBar {}

            header: Item {
                width: list.width
                height: 20 + (loadErrorCard.visible ? loadErrorCard.height + 12 : 0)
                // Whose the token is, the server did not say: why, and a retry.
                Rectangle {
                    id: loadErrorCard
                    objectName: "teamLoadError"
                    visible: root.viewModel.loadError.length > 0
                    x: root.columnX
                    y: 20
                    width: root.columnWidth
                    height: errorColumn.implicitHeight + 24
                    radius: 8
                    color: Theme.primaryBackground
                    border.width: 1
                    border.color: Theme.controlBorderColor
                    ColumnLayout {
                        id: errorColumn
                        x: 14
                        y: 12
                        width: parent.width - 28
                        spacing: 10
                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 8
                            SymbolImage {
                                Layout.alignment: Qt.AlignTop
                                Layout.topMargin: 1
                                name: "exclamationmark.triangle"
                                size: 15
                                color: Theme.textSecondary
                            }
                            Text {
                                objectName: "teamLoadErrorText"
                                Layout.fillWidth: true
                                text: qsTr("Velmora could not ask the team server who you are: %1").arg(root.viewModel.loadError)
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font: Theme.body
                                color: Theme.textPrimary
                            }
                        }
                        LinearButton {
                            objectName: "retryLoadButton"
                            Layout.alignment: Qt.AlignRight
                            text: qsTr("Try Again")
                            enabled: !root.viewModel.loading
                            onClicked: root.viewModel.load()
                        }
                    }
                }
            }

            delegate: DelegateChooser {
                role: "layout"
                DelegateChoice {
                    roleValue: "keysHeader"
                    SectionTitle {
                        text: qsTr("Keys")
                        addLabel: qsTr("Add Key")
                        addName: "addKeyButton"
                        onAddRequested: addKey.shown = true
                    }
                }
                DelegateChoice {
                    roleValue: "usersHeader"
                    SectionTitle {
                        topGap: 24
                        text: qsTr("Users")
                        addLabel: qsTr("Add User")
                        addName: "addUserButton"
                        onAddRequested: addUser.shown = true
                    }
                }
                DelegateChoice {
                    roleValue: "noKeys"
                    EmptyRow { text: qsTr("No Keys") }
                }
                DelegateChoice {
                    roleValue: "noUsers"
                    EmptyRow { text: qsTr("No Users") }
                }
                DelegateChoice {
                    roleValue: "usersFooter"
                    Item {
                        width: list.width
                        height: 30
                        Text {
                            x: root.columnX + 4
                            y: 8
                            text: qsTr("Usage of the last 30 days")
                            font: Theme.footnote
                            color: Theme.textSecondary
                        }
                    }
                }
                DelegateChoice {
                    // Keys and members share one delegate, so a scroll from
                    // the keys into the members reuses the rows it leaves.
                    roleValue: "record"
                    RecordRow {
                        id: recordRow
                        objectName: (kind === "key" ? "keyRow:" + itemId : "userRow:" + name)
                        onMenuRequested: button => {
                            const menu = recordRow.kind === "key" ? keyMenu : recordRow.isRoot ? rootMenu : memberMenu
                            menu.itemId = recordRow.itemId
                            menu.popup(button, button.width - menu.width, button.height)
                        }
                    }
                }
            }

            footer: Item {
                width: list.width
                height: exitCard.height + 48
                Rectangle {
                    id: exitCard
                    x: root.columnX
                    y: list.count > 0 ? 24 : 0
                    width: root.columnWidth
                    height: 40
                    radius: 8
                    color: Theme.primaryBackground
                    border.width: 1
                    border.color: Theme.controlBorderColor
                    AbstractButton {
                        id: exit
                        objectName: "exitTeamButton"
                        anchors.fill: parent
                        hoverEnabled: true
                        Accessible.name: qsTr("Exit Team")
                        onClicked: root.viewModel.exitTeam()
                        contentItem: RowLayout {
                            spacing: 10
                            SymbolImage {
                                Layout.leftMargin: 14
                                name: "rectangle.portrait.and.arrow.right"
                                size: 16
                                color: Theme.destructive
                            }
                            Text {
                                Layout.fillWidth: true
                                text: qsTr("Exit Team")
                                font: Theme.body
                                color: Theme.destructive
                            }
                        }
                        background: Rectangle {
                            anchors.fill: parent
                            anchors.margins: 3
                            radius: 6
                            color: exit.down ? Theme.fillTertiary : exit.hovered ? Theme.fillQuaternary : "transparent"
                        }
                    }
                }
            }
        }
    }

    // A section's title with its add button.
    component SectionTitle: Item {
        id: title
        property string text
        property string addLabel
        property string addName
        property real topGap: 0
        signal addRequested()
        width: list.width
        height: 36 + topGap
        RowLayout {
            x: root.columnX + 4
            width: root.columnWidth - 4
            y: title.topGap + 6
            height: 28
            Text {
                Layout.fillWidth: true
                text: title.text
                textFormat: Text.PlainText
                font: Theme.headline
                color: Theme.textPrimary
            }
            PlainIconButton {
                objectName: title.addName
                implicitWidth: 28
                implicitHeight: 28
                symbol: "plus"
                symbolSize: 15
                accessibilityLabel: title.addLabel
                onClicked: title.addRequested()
            }
        }
    }

    component EmptyRow: Item {
        property alias text: label.text
        width: list.width
        height: 40
        CardSlice {
            x: root.columnX
            width: root.columnWidth
            height: parent.height
            first: true
            last: true
            Text {
                textFormat: Text.PlainText
                id: label
                anchors.verticalCenter: parent.verticalCenter
                x: 14
                font: Theme.body
                color: Theme.textSecondary
            }
        }
    }

    // A key or a member: symbol, name, what is shown of the key or the
    // member's spending, and the row's menu.
    component RecordRow: Item {
        id: record
        required property int index
        required property var itemId
        required property string name
        required property string detail
        required property bool isRoot
        required property bool first
        required property bool last
        required property string kind
        readonly property bool badge: kind === "user"
        readonly property string symbol: record.badge ? "person.crop.circle" : "key"
        readonly property font detailFont: record.badge ? root.badgeFont : root.keyFont
        signal menuRequested(Item button)

        width: list.width
        height: 44

        CardSlice {
            x: root.columnX
            width: root.columnWidth
            height: parent.height
            first: record.first
            last: record.last

            Rectangle {
                visible: !record.first
                anchors.top: parent.top
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 54
                height: 1
                color: Theme.separator
            }

            // Anchors rather than a layout: rows come and go at every frame of a scroll.
            Item {
                id: icon
                x: 10
                width: 30
                height: parent.height
                SymbolImage {
                    anchors.centerIn: parent
                    name: record.symbol
                    size: 18
                    color: Theme.textSecondary
                }
            }
            Text {
                anchors.left: icon.right
                anchors.leftMargin: 15
                anchors.right: record.badge ? badgeBox.left : detailText.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: record.name
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: detailText
                visible: !record.badge
                anchors.right: more.left
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                text: record.badge ? "" : record.detail
                textFormat: Text.PlainText
                font: record.detailFont
                color: Theme.textSecondary
            }
            Rectangle {
                id: badgeBox
                visible: record.badge && record.detail.length > 0
                anchors.right: more.left
                anchors.rightMargin: 5
                anchors.verticalCenter: parent.verticalCenter
                width: visible ? badgeText.implicitWidth + 10 : 0
                height: badgeText.implicitHeight + 4
                radius: height / 2
                color: Theme.bubbleBackground
                Text {
                    id: badgeText
                    anchors.centerIn: parent
                    text: record.badge ? record.detail : ""
                    textFormat: Text.PlainText
                    font: record.detailFont
                    color: Theme.textPrimary
                }
            }
            AbstractButton {
                id: more
                objectName: "rowMenu:" + record.name
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 30
                hoverEnabled: true
                Accessible.name: qsTr("More")
                onClicked: record.menuRequested(more)
                contentItem: Item {
                    SymbolImage {
                        anchors.right: parent.right
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        name: "ellipsis"
                        size: 16
                        color: more.hovered ? Theme.textPrimary : Theme.textSecondary
                    }
                }
                background: Rectangle {
                    radius: 6
                    color: more.down ? Theme.fillTertiary : more.hovered ? Theme.fillQuaternary : "transparent"
                }
            }
        }
    }

    KitMenu {
        id: keyMenu
        objectName: "keyMenu"
        property var itemId
        KitMenuSeparator {}
        KitMenuItem {
            objectName: "deleteKeyItem"
            text: qsTr("Delete")
            symbol: "trash"
            destructive: true
            onTriggered: root.viewModel.deleteKey(keyMenu.itemId)
        }
    }
    KitMenu {
        id: rootMenu
        objectName: "rootMenu"
        property var itemId
        KitMenuItem {
            objectName: "resetRootTokenItem"
            text: qsTr("Reset Token")
            symbol: "repeat"
            onTriggered: root.viewModel.resetToken(rootMenu.itemId)
        }
    }
    KitMenu {
        id: memberMenu
        objectName: "memberMenu"
        property var itemId
        KitMenuItem {
            objectName: "inviteItem"
            text: qsTr("Invite")
            symbol: "qrcode"
            onTriggered: root.viewModel.invite(memberMenu.itemId)
        }
        KitMenuSeparator {}
        KitMenuItem {
            objectName: "resetTokenItem"
            text: qsTr("Reset Token")
            symbol: "repeat"
            onTriggered: root.viewModel.resetToken(memberMenu.itemId)
        }
        KitMenuSeparator {}
        KitMenuItem {
            objectName: "deleteUserItem"
            text: qsTr("Delete")
            symbol: "trash"
            destructive: true
            onTriggered: root.viewModel.deleteUser(memberMenu.itemId)
        }
    }

    AddKeySheet {
        id: addKey
        objectName: "addKeySheet"
        teamId: root.viewModel.teamId
        onDismissed: {
            shown = false
            root.viewModel.load()
        }
    }
    AddUserSheet {
        id: addUser
        objectName: "addUserSheet"
        teamId: root.viewModel.teamId
        onUserAdded: user => root.viewModel.userAdded(user)
        onDismissed: {
            shown = false
            root.viewModel.load()
        }
    }

    TokenSheet {
        objectName: "invitationSheet"
        title: qsTr("Invite %1").arg(root.viewModel.inviteName)
        message: qsTr("Send this link to %1. Opening it in Velmora joins the team; whoever has it can use the team as %1.").arg(root.viewModel.inviteName)
        text: root.viewModel.inviteLink
        shown: root.viewModel.inviteLink.length > 0
        onDismissed: root.viewModel.dismissInvitation()
    }
    TokenSheet {
        objectName: "unsavedTokenSheet"
        title: qsTr("The new root token could not be stored")
        message: qsTr("%1\nKeep this token: the server no longer accepts the old one.").arg(root.viewModel.unsavedReason)
        text: root.viewModel.unsavedToken
        shown: root.viewModel.unsavedToken.length > 0
        onDismissed: root.viewModel.dismissUnsavedToken()
    }
    // A success, told for a moment at the top (never as an error).
    Rectangle {
        objectName: "teamNotice"
        visible: opacity > 0
        opacity: root.viewModel.notice.length > 0 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 180 } }
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        width: noticeRow.implicitWidth + 28
        height: 34
        radius: height / 2
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
        RowLayout {
            id: noticeRow
            anchors.centerIn: parent
            spacing: 8
            SymbolImage { name: "checkmark.circle.fill"; size: 15; color: Theme.success }
            Text {
                text: root.viewModel.notice
                textFormat: Text.PlainText
                font: Theme.callout
                color: Theme.textPrimary
            }
        }
        Timer {
            running: root.viewModel.notice.length > 0
            interval: 2500
            onTriggered: root.viewModel.dismissNotice()
        }
    }
    ErrorAlertDialog {
        objectName: "teamAlert"
        alert: root.viewModel.alert
    }
}
