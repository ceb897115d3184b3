import QtQuick
import Velmora.Theme
import Velmora.Mockups

// The quick-access panel study, padded 10 on a window.
Rectangle {
    implicitWidth: panel.width + 20
    implicitHeight: panel.implicitHeight + 20
    color: Theme.primaryBackground
    QuickAccessPanelMockup { id: panel; x: 10; y: 10 }
}
