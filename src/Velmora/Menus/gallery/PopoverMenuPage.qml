import QtQuick
import Velmora.Theme
import Velmora.Menus

// The popover menu study, open, with its model list beside it.
Rectangle {
    implicitWidth: 640
    implicitHeight: 420
    color: Theme.windowBackground

    PopoverMenuMockup { id: mockup; x: 50; y: 50 }
    Timer {
        interval: 0
        running: true
        onTriggered: {
            mockup.showMenu = true
            mockup.menu.showModelSelection = true
        }
    }
}
