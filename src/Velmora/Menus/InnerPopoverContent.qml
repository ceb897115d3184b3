import QtQuick
import Velmora.PreviewSupport
import Velmora.Menus

// The second-level menu of the nested popover study.
PopoverMenu {
    side: true
    minimumWidth: 180
    CustomListButton { title: "选项 A"; leadingIcon: "star"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine("选项 A 被点击") }
    CustomListButton { title: "选项 B"; leadingIcon: "heart"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine("选项 B 被点击") }
    CustomListButton { title: "选项 C"; leadingIcon: "bookmark"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine("选项 C 被点击") }
}
