import QtQuick
import Velmora.PreviewSupport
import Velmora.Menus

// The second-level menu of the nested popover study.
PopoverMenu {
    side: true
    minimumWidth: 180
    CustomListButton { title: qsTr("Option A"); leadingIcon: "star"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine(qsTr("Option A clicked")) }
    CustomListButton { title: qsTr("Option B"); leadingIcon: "heart"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine(qsTr("Option B clicked")) }
    CustomListButton { title: qsTr("Option C"); leadingIcon: "bookmark"; trailingIcon: "chevron.right"; onClicked: Preview.writeLine(qsTr("Option C clicked")) }
}
