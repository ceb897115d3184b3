import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Tour

// The list of other applications in a form section. The list shipped with
// Velmora is empty.
Rectangle {
    implicitWidth: 520
    implicitHeight: 200
    color: Theme.windowBackground

    ColumnLayout {
        x: 24
        y: 24
        width: parent.width - 48
        FormSection {
            Layout.fillWidth: true
            title: "More Applications"
            Item {
                Layout.fillWidth: true
                implicitHeight: Math.max(list.implicitHeight, empty.implicitHeight) + 24
                MoreApplicationsList { id: list; x: 12; y: 12; width: parent.width - 24 }
                Text {
                    id: empty
                    objectName: "emptyText"
                    visible: list.entries.length === 0
                    anchors.centerIn: parent
                    text: "No other applications"
                    font: Theme.callout
                    color: Theme.textSecondary
                }
            }
        }
    }
}
