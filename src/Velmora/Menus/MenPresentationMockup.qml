import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import Velmora.Theme
import Velmora.Components

// A menu behind a prominent "Menu" button holding one section with "Ok" and
// "Cancel", which do nothing. (On a phone its compact form would cover the
// screen; a desktop shows it as a menu.)
DialogButton {
    id: root

    readonly property alias menu: menu

    text: "Menu"
    prominent: true
    onClicked: menu.popup(root, 0, root.height + 4)

    KitMenu {
        id: menu
        Action { text: "Ok" }
        Action { text: "Cancel" }
    }
}
