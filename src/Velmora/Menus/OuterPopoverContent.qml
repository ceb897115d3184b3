import QtQuick
import Velmora.PreviewSupport
import Velmora.Menus

// The first-level menu of the nested popover study: "更多选项" opens the
// second level beside it, closed each time this menu opens.
PopoverMenu {
    id: root

    property bool showInnerPopover: false
    readonly property alias moreRow: more

    minimumWidth: 200
    onOpened: showInnerPopover = false
    onClosed: showInnerPopover = false

    CustomListButton { title: "设置"; leadingIcon: "gearshape"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine("设置被点击") }
    CustomListButton {
        id: more
        objectName: "moreOptionsRow"
        title: "更多选项"
        leadingIcon: "ellipsis"
        trailingIcon: "chevron.right"
        onClicked: root.showInnerPopover = true
        InnerPopoverContent {
            objectName: "innerPopover"
            isPresented: root.showInnerPopover
            onDismissed: root.showInnerPopover = false
        }
    }
    CustomListButton { title: "帮助"; leadingIcon: "questionmark.circle"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine("帮助被点击") }
}
