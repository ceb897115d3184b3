import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import Velmora.Theme
import Velmora.Menus

// A button that opens an arrowless popover menu whose "更多选项" row opens a
// second one beside it.
DialogButton {
    id: root

    property bool showOuterPopover: false
    readonly property alias outer: outer

    text: "显示菜单"
    icon.source: "image://symbol/list.bullet?color=" + String(Theme.textPrimary).substring(1)
    onClicked: showOuterPopover = true

    OuterPopoverContent {
        id: outer
        objectName: "outerPopover"
        isPresented: root.showOuterPopover
        onDismissed: root.showOuterPopover = false
    }
}
