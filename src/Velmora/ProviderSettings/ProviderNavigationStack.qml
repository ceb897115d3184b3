import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings

// Pages on a stack under a bar: a back button while a page lies below, the
// current page's title, and the page's own action at the trailing end. A page
// gives `navigationTitle`, may give `navigationAction` (a Component) and a
// function `leaving()` that runs before it is popped; Back keeps a page whose
// leaving() answers false (a reset leaves every page all the same).
Item {
    id: root

    property alias initialItem: stack.initialItem
    readonly property alias depth: stack.depth
    readonly property Item currentPage: stack.currentItem

    // The item that had the keyboard when each page was pushed: Back gives
    // it the keyboard again.
    property var focusBefore: []

    function push(component, properties, operation) {
        const window = root.Window.window
        const onTop = stack.depth > 0
        focusBefore.push(window ? window.activeFocusItem : null)
        const page = operation === undefined ? stack.push(component, properties) : stack.push(component, properties, operation)
        // A page opened from another takes the keyboard: its first field,
        // else its first control. The first page leaves it where it is.
        if (onTop)
            Qt.callLater(() => { if (stack.currentItem === page && root.Window.window) FocusChain.focusFirst(page) })
        return page
    }
    // Leaves every page and starts again with the given one (or none).
    function reset(component, properties) {
        for (let i = stack.depth - 1; i >= 0; --i) {
            const page = stack.get(i)
            if (page && typeof page.leaving === "function")
                page.leaving()
        }
        stack.clear(StackView.Immediate)
        focusBefore = []
        if (component)
            stack.push(component, properties, StackView.Immediate)
    }
    function pop() {
        const page = stack.currentItem
        if (stack.depth < 2)
            return
        if (page && typeof page.leaving === "function" && page.leaving() === false)
            return
        stack.pop()
        // Back to the control that opened the page, when it still shows
        // (the Back button itself goes at the first page).
        const before = focusBefore.pop()
        const shown = stack.currentItem
        Qt.callLater(() => {
            if (before && FocusChain.canTakeFocus(before))
                before.forceActiveFocus(Qt.TabFocusReason)
            else if (shown)
                FocusChain.focusFirst(shown)
        })
    }

    Rectangle {
        id: bar
        objectName: "navigationBar"
        anchors.left: parent.left
        anchors.right: parent.right
        height: 48
        color: Theme.primaryBackground

        AbstractButton {
            id: back
            objectName: "navigationBack"
            visible: stack.depth > 1
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            height: 28
            width: 28
            hoverEnabled: true
            Accessible.name: qsTr("Back")
            onClicked: root.pop()
            contentItem: Item {
                SymbolImage {
                    anchors.centerIn: parent
                    name: "chevron.left"
                    size: 15
                    color: Theme.textPrimary
                }
            }
            background: Rectangle {
                radius: 6
                color: back.down ? Theme.fillTertiary : back.hovered ? Theme.fillQuaternary : "transparent"
            }
        }

        Text {
            objectName: "navigationTitle"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: back.visible ? back.right : parent.left
            anchors.leftMargin: back.visible ? 8 : 20
            anchors.right: action.left
            anchors.rightMargin: 12
            text: root.currentPage && root.currentPage.navigationTitle !== undefined ? root.currentPage.navigationTitle : ""
            textFormat: Text.PlainText
            font: Theme.font(15, Font.DemiBold)
            color: Theme.textPrimary
            elide: Text.ElideRight
        }

        Loader {
            id: action
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: root.currentPage && root.currentPage.navigationAction ? root.currentPage.navigationAction : null
        }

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
        objectName: "navigationStack"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        pushEnter: Transition {
            NumberAnimation { property: "x"; from: stack.width * 0.3; to: 0; duration: 180; easing.type: Easing.OutCubic }
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 }
        }
        pushExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 120 }
        }
        popEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140 }
        }
        popExit: Transition {
            NumberAnimation { property: "x"; from: 0; to: stack.width * 0.3; duration: 160; easing.type: Easing.InCubic }
            NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 }
        }
    }
}
