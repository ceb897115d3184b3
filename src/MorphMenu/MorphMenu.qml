import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import MorphMenu

// A label that opens a cascading menu in a floating panel of its own. A
// top-level label opens its menu on a click, 4 points below it; a label
// inside a menu is a row that opens its submenu to its right as soon as the
// pointer enters it, and closes it 0.3 s after the pointer leaves for
// anywhere but that submenu. Choosing an item (MorphMenuItem) closes the
// whole cascade; a click outside, Escape and switching to another
// application close it too.
T.AbstractButton {
    id: root

    property Component label
    property Component menu
    // Kept for the callers' sake; the desktop menu does not zoom.
    property bool useZoom: false
    readonly property int menuDepth: MenuEnvironment.menuDepth
    readonly property string menuId: FloatingMenuManager.newMenuId()
    property bool isPresented: false
    property int leaveDelay: 300
    property int pressSerial: -1

    font: MorphMenuStyle.font
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    implicitHeight: row.implicitHeight + topPadding + bottomPadding
    hoverEnabled: true

    function open() {
        if (isPresented || !Window.window)
            return
        const origin = root.mapToGlobal(0, 0)
        const shown = FloatingMenuManager.show(menuId, MenuEnvironment.menuId, Qt.rect(origin.x, origin.y, width, height),
                                               root.menu, function() { root.isPresented = false }, root.label)
        if (shown)
            isPresented = true
    }

    onPressed: pressSerial = FloatingMenuManager.pressSerial()
    onClicked: {
        if (FloatingMenuManager.hasPanel(menuId))
            FloatingMenuManager.dismiss(menuId)
        else if (!FloatingMenuManager.dismissedByPress(menuId, pressSerial))
            open()
    }
    onHoveredChanged: {
        if (menuDepth <= 0)
            return
        if (hovered) {
            leaveCheck.stop()
            open()
        } else {
            leaveCheck.restart()
        }
    }
    onVisibleChanged: if (!visible) FloatingMenuManager.dismiss(menuId)
    Component.onDestruction: FloatingMenuManager.dismiss(menuId)

    Timer {
        id: leaveCheck
        interval: root.leaveDelay
        onTriggered: {
            if (!root.isPresented)
                return
            if (FloatingMenuManager.hasPanel(root.menuId) && FloatingMenuManager.isMouseInsidePanel(root.menuId))
                return
            FloatingMenuManager.dismiss(root.menuId)
        }
    }

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.fill: parent
            spacing: 10
            Loader {
                sourceComponent: root.label
                Layout.alignment: Qt.AlignVCenter
            }
            Item { visible: root.menuDepth >= 1; Layout.fillWidth: true }
            Chevron {
                visible: root.menuDepth >= 1
                Layout.alignment: Qt.AlignVCenter
            }
        }
    }
}
