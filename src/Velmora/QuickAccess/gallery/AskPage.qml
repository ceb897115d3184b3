import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The ask tab: an answer streaming, finished, and failed after its first part.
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
                quickAccessState: QuickAccessSample.state("ask", "streamed")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Finished"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("ask", "finished")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Failed"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("ask", "failed")
                settings: QuickAccessSample.settings("default")
            }
        }
    }
}
