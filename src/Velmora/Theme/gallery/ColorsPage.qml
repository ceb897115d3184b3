import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// Every named colour of the theme as a swatch, in the current appearance.
Item {
    implicitWidth: 760
    implicitHeight: grid.implicitHeight + 48

    GridLayout {
        id: grid
        x: 24
        y: 24
        width: parent.width - 48
        columns: 3
        columnSpacing: 16
        rowSpacing: 12

        Repeater {
            model: Theme.colorNames()
            delegate: RowLayout {
                required property string modelData
                Layout.preferredWidth: (grid.width - 2 * grid.columnSpacing) / 3
                spacing: 10

                Rectangle {
                    Layout.preferredWidth: 36
                    Layout.preferredHeight: 36
                    radius: 8
                    color: Theme.color(modelData, Theme.dark)
                    border.width: 1
                    border.color: Theme.separator
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 1
                    Text {
                        Layout.fillWidth: true
                        text: modelData
                        textFormat: Text.PlainText
                        font: Theme.callout
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    Text {
                        text: String(Theme.color(modelData, Theme.dark))
                        textFormat: Text.PlainText
                        font: Theme.monoFont(11)
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
