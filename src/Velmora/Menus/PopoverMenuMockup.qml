import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import Velmora.Theme
import Velmora.Menus

// A "Menu" button opening the popover menu study.
DialogButton {
    id: root

    property bool showMenu: false
    readonly property alias menu: menu

    text: "Menu"
    icon.source: "image://symbol/ellipsis.circle?color=" + String(Theme.textPrimary).substring(1)
    onClicked: showMenu = true

    PopoverMenuContent {
        id: menu
        objectName: "popoverMenu"
        isPresented: root.showMenu
        onDismissed: root.showMenu = false
    }
}
