import QtQuick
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

    implicitWidth: 200
    implicitHeight: 32
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: root.activated()
    readonly property real focusRingRadius: 6
    // The menu key and Shift+F10 open the row's menu, as a right-click does.
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true
            root.contextMenuRequested(Qt.point(width / 2, height / 2))
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.active || root.hovered ? root.appTheme.sidebar.activeBackgroundColor : "transparent"
    }

    // Laid out by hand, not with a layout: the list makes these rows as it
    // scrolls. The icon sits in a 20-point box 8 from the left; the title
    // follows 10 further on, then a pinned row's pin, 10 after the title.
    SymbolImage {
        x: 8 + (20 - size) / 2
        anchors.verticalCenter: parent.verticalCenter
        size: 16
        name: {
            if (root.iconName.length === 0)
                return root.appTheme.sceneSymbol(root.sceneKind)
            // The filled variant while active, when there is one.
            return root.active && Theme.hasSymbol(root.iconName + ".fill")
                   ? root.iconName + ".fill" : root.iconName
        }
        color: root.active ? root.appTheme.sidebar.activeConversationIconColor : root.appTheme.sidebar.inactiveConversationIconColor
    }
    Text {
        id: label
        x: 38
        anchors.verticalCenter: parent.verticalCenter
        // A pinned title keeps its own width, so the pin follows it.
        width: root.pinned ? Math.min(implicitWidth, root.width - 76) : root.width - 46
        text: root.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font: Theme.body
        color: root.active ? root.appTheme.sidebar.activeTextColor : root.appTheme.sidebar.inactiveTextColor
    }
    // The pin, made for pinned rows only: most rows have none, and the
    // sidebar makes a row for every conversation in sight. It follows the
    // title itself, so that a row without one does not.
    Loader {
        active: root.pinned
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: SymbolImage {
            x: label.x + label.width + 10 + (20 - size) / 2
            name: "pin.fill"
            size: 11
            color: label.color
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
