import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The grammar tab: checking, the issues found, no issues, an answer that is
// no result, and a failed check.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    GridLayout {
        id: layout
        x: 32
        y: 32
        columns: 3
        columnSpacing: 32
        rowSpacing: 32

        PageSection {
            title: "Checking"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("grammarCheck", "streamed")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Finished: four issues"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("grammarCheck", "finished")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Failed"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("grammarCheck", "failed")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Finished: no issues"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("grammarCheck", "clean")
                settings: QuickAccessSample.settings("default")
            }
        }
        PageSection {
            title: "Finished: an answer that is no result"
            QuickAccessWindow {
                quickAccessState: QuickAccessSample.state("grammarCheck", "prose")
                settings: QuickAccessSample.settings("default")
            }
        }
    }
}
