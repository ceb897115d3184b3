import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The polish tab: streaming, finished, and failed.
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
                quickAccessState: QuickAccessSample.state("polish", "streamed")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Finished"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("polish", "finished")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Failed"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("polish", "failed")
                settings: QuickAccessSample.settings("default")
            }
        }
    }
}
