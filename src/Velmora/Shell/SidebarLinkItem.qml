import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Shell

// One row of the sidebar: a fixed destination or a conversation. Active when
// it stands for the window's current scene; hovered rows get the same
// highlight but keep their title colour.
Item {
    id: root

    required property AppTheme appTheme
    property string title
    // A symbol name; empty for the scene's own icon.
    property string iconName
    property int sceneKind: RootViewModel.NewChat
    property bool pinned: false
    property bool active: false

    signal activated()
    signal contextMenuRequested(point position)

    readonly property bool hovered: mouse.containsMouse
    readonly property var theme: appTheme.sidebar

    implicitWidth: 200
    implicitHeight: 32
    Accessible.role: Accessible.Button
    Accessible.name: title

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.active || root.hovered ? root.theme.activeBackgroundColor : "transparent"
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        spacing: 10

        Item {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            SymbolImage {
                anchors.centerIn: parent
                size: 16
                name: {
                    if (root.iconName.length === 0)
                        return root.appTheme.sceneSymbol(root.sceneKind)
                    // The filled variant while active, when there is one.
                    return root.active && Theme.hasSymbol(root.iconName + ".fill")
                           ? root.iconName + ".fill" : root.iconName
                }
                color: root.active ? root.theme.activeConversationIconColor : root.theme.inactiveConversationIconColor
            }
        }
        Text {
            id: label
            Layout.fillWidth: !root.pinned
            Layout.maximumWidth: root.width - 16 - 30 - (root.pinned ? 30 : 0)
            text: root.title
            elide: Text.ElideRight
            maximumLineCount: 1
            font: Theme.body
            color: root.active ? root.theme.activeTextColor : root.theme.inactiveTextColor
        }
        Item {
            visible: root.pinned
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            SymbolImage {
                anchors.centerIn: parent
                name: "pin.fill"
                size: 11
                color: label.color
            }
        }
        Item {
            visible: root.pinned
            Layout.fillWidth: true
        }
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouseEvent => {
            if (mouseEvent.button === Qt.RightButton)
                root.contextMenuRequested(Qt.point(mouseEvent.x, mouseEvent.y))
            else
                root.activated()
        }
    }
}
