import QtQuick
import Velmora.Theme
import Velmora.Menus

// The menu behind the prominent "Menu" button, open.
Rectangle {
    implicitWidth: 360
    implicitHeight: 200
    color: Theme.windowBackground

    MenPresentationMockup { id: mockup; x: 50; y: 50 }
    Timer { interval: 0; running: true; onTriggered: mockup.menu.popup(mockup, 0, mockup.height + 4) }
}
