import QtQuick
import Velmora.Theme
import Velmora.Menus

// The "Models" menu, open on its one mixed item.
Rectangle {
    implicitWidth: 360
    implicitHeight: 180
    color: Theme.windowBackground

    MenuContentPlayground { id: mockup; x: 50; y: 50 }
    Timer { interval: 0; running: true; onTriggered: mockup.menu.popup(mockup, 0, mockup.height + 4) }
}
