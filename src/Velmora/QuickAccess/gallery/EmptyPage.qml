import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The panel as the shortcut opens it, before anything is sent: on the
// translate tab with every tab on, and on the grammar tab with two tabs off.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    RowLayout {
        id: layout
        x: 32
        y: 32
        spacing: 32

        PageSection {
            title: "Translate, every tab on"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("translate", "empty")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Grammar, Ask and Polish off"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("grammarCheck", "empty")
                settings: QuickAccessSample.settings("custom")
            }
        }
    }
}
