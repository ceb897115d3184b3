import QtQuick
import Velmora.PreviewSupport
import Velmora.Menus

// The first-level menu of the nested popover study: "More Options" opens the
// second level beside it, closed each time this menu opens.
PopoverMenu {
    id: root

    property bool showInnerPopover: false
    readonly property alias moreRow: more

    minimumWidth: 200
    onOpened: showInnerPopover = false
    onClosed: showInnerPopover = false

    CustomListButton { title: qsTr("Settings"); leadingIcon: "gearshape"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine(qsTr("Settings clicked")) }
    CustomListButton {
        id: more
        objectName: "moreOptionsRow"
        title: qsTr("More Options")
        leadingIcon: "ellipsis"
        trailingIcon: "chevron.right"
        onClicked: root.showInnerPopover = true
        InnerPopoverContent {
            objectName: "innerPopover"
            isPresented: root.showInnerPopover
            onDismissed: root.showInnerPopover = false
        }
    }
    CustomListButton { title: qsTr("Help"); leadingIcon: "questionmark.circle"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine(qsTr("Help clicked")) }
}
