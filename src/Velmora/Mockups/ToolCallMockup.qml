import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// A tool-call row: the tool's name with a spinner and both outcome marks
// (all shown together, it is a study), and under it, after a click anywhere
// on the header, the error line. Each row opens and closes on its own.
ColumnLayout {
    id: root

    property bool toggle: false

    spacing: 0
    Layout.topMargin: 8
    Layout.bottomMargin: 8

    MaterialSurface {
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + 8
        material: "regular"
        radius: 12

        ColumnLayout {
            id: content
            x: 10
            y: 4
            width: parent.width - 20
            spacing: 12

            Item {
                objectName: "toolCallHeader"
                Layout.fillWidth: true
                implicitHeight: Math.max(30, header.implicitHeight)
                RowLayout {
                    id: header
                    anchors.fill: parent
                    spacing: 8
                    SymbolImage { name: "calendar"; size: 15; color: Theme.textPrimary }
                    Text {
                        text: "Calendar · create event"
                        font: Theme.monoFont(Theme.footnote.pixelSize)
                        color: Theme.textPrimary
                    }
                    Item { Layout.fillWidth: true }
                    // No padding: the style's own would leave a spinner of 4 points.
                    BusyIndicator {
                        objectName: "toolCallSpinner"
                        implicitWidth: 16
                        implicitHeight: 16
                        padding: 0
                        running: root.visible
                    }
                    SymbolImage { name: "checkmark.circle.fill"; size: 15; color: Theme.success }
                    SymbolImage { name: "info.circle.fill"; size: 15; color: Theme.destructive }
                }
                // The whole header takes the click, the gap in the middle too.
                MouseArea {
                    anchors.fill: parent
                    onClicked: root.toggle = !root.toggle
                }
            }
            Text {
                objectName: "toolCallError"
                visible: root.toggle
                Layout.bottomMargin: 16
                text: "Failed to create event ..."
                font: Theme.monoFont(Theme.footnote.pixelSize)
                color: Theme.textSecondary
            }
        }
    }
}
