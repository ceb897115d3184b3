import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The translate tab (into English): streaming, finished, and failed.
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
            title: "Streaming"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("translate", "streamed")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Finished"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("translate", "finished")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Failed"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("translate", "failed")
                settings: QuickAccessSample.settings("default")
            }
        }
    }
}
