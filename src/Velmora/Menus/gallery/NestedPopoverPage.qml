import QtQuick
import Velmora.Theme
import Velmora.Menus

// The nested popover study, both levels open.
Rectangle {
    implicitWidth: 640
    implicitHeight: 300
    color: Theme.windowBackground

    PopOverPopMockup { id: mockup; x: 50; y: 50 }
    Timer {
        interval: 0
        running: true
        onTriggered: {
            mockup.showOuterPopover = true
            mockup.outer.showInnerPopover = true
        }
    }
}
