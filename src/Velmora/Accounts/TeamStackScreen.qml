import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Accounts

// The sheet that sets up a team server: the introduction, then (Continue)
// the set-up page. Back on the introduction closes the sheet; on the set-up
// page it goes back to the introduction. A stored team is reported through
// succeeded; closing the sheet is the owner's business.
Item {
    id: root

    signal succeeded(string teamId)
    signal closeRequested()

    implicitWidth: 560
    implicitHeight: 660

    TrackScreen { name: "TeamStackScreen" }

    Item {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 52

        AbstractButton {
            id: back
            objectName: "teamStackBack"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: backRow.implicitWidth + 16
            implicitHeight: 28
            hoverEnabled: true
            Accessible.name: qsTr("Back")
            onClicked: stack.depth > 1 ? stack.pop() : root.closeRequested()
            contentItem: Item {
                RowLayout {
                    id: backRow
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolImage {
                        visible: stack.depth > 1
                        name: "chevron.left"
                        size: 13
                        color: Theme.accentColor
                    }
                    Text {
                        text: qsTr("Back")
                        font: Theme.body
                        color: Theme.accentColor
                    }
                }
            }
            background: Rectangle {
                radius: 6
                color: back.down ? Theme.fillTertiary : back.hovered ? Theme.fillQuaternary : "transparent"
            }
        }

        LogoBadge { anchors.centerIn: parent }

        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            height: 1
            color: Theme.separator
        }
    }

    StackView {
        id: stack
        objectName: "teamStack"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        initialItem: BusinessIntroView {
            onContinueRequested: stack.push(setup)
        }
        pushEnter: Transition {
            NumberAnimation { property: "x"; from: stack.width * 0.3; to: 0; duration: 180; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 }
        }
        pushExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 } }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 } }
        popExit: Transition {
            NumberAnimation { property: "x"; from: 0; to: stack.width * 0.3; duration: 160; easing.type: Easing.InCubic }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 }
        }
    }

    Component {
        id: setup
        AddTeamScreen {
            onSucceeded: teamId => root.succeeded(teamId)
        }
    }
}
