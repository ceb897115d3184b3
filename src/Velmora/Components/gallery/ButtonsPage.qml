import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The button styles, enabled and disabled side by side, on the text background.
Rectangle {
    implicitWidth: 720
    implicitHeight: column.implicitHeight + 80
    color: Theme.textBackground

    GridLayout {
        id: column
        x: 40
        y: 40
        columns: 3
        columnSpacing: 20
        rowSpacing: 20

        Label { text: "Bordered"; font: Theme.footnote; color: Theme.textTertiary; Layout.preferredWidth: 140 }
        ShapedBorderedButton { text: "Prominent" }
        ShapedBorderedButton { text: "Prominent"; enabled: false }

        Label { text: "Bordered, capsule"; font: Theme.footnote; color: Theme.textTertiary }
        ShapedBorderedButton { text: "Prominent"; shape: ButtonShape.Capsule }
        ShapedBorderedButton { text: "Prominent"; shape: ButtonShape.Capsule; enabled: false }

        Label { text: "Linear"; font: Theme.footnote; color: Theme.textTertiary }
        LinearButton { text: "Button" }
        LinearButton { text: "Button"; enabled: false }

        Label { text: "Linear, with content"; font: Theme.footnote; color: Theme.textTertiary }
        LinearButton {
            id: add
            Accessible.name: "Add"
            contentItem: Row {
                spacing: 6
                SymbolImage { name: "plus"; size: 14; color: add.contentColor; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "Add"; font: Theme.body; color: add.contentColor; anchors.verticalCenter: parent.verticalCenter }
            }
        }
        LinearButton {
            id: generating
            enabled: false
            contentItem: Row {
                spacing: 8
                StrokeProgress {
                    anchors.verticalCenter: parent.verticalCenter
                    strokeWidth: 1.5
                    padding: 0
                    progressColor: generating.contentColor
                    strokeColor: generating.contentColor
                    Item { implicitWidth: 10; implicitHeight: 10 }
                }
                Text { text: "Generating ..."; font: Theme.body; color: generating.contentColor; anchors.verticalCenter: parent.verticalCenter }
            }
        }

        Label { text: "Linear, capsule"; font: Theme.footnote; color: Theme.textTertiary }
        LinearButton { text: "Hello"; shape: ButtonShape.Capsule; insetWidth: 24 }
        LinearButton { text: "Hello"; shape: ButtonShape.Capsule; insetWidth: 24; enabled: false }

        Label { text: "Icon buttons"; font: Theme.footnote; color: Theme.textTertiary }
        Row {
            spacing: 12
            LinearIconButton { symbol: "arrow.up"; accessibilityLabel: "Send"; anchors.verticalCenter: parent.verticalCenter }
            PlainIconButton { symbol: "gear"; accessibilityLabel: "Settings" }
            ImageButton { symbol: "circle"; label: "Circle" }
        }
        Row {
            spacing: 12
            LinearIconButton { symbol: "arrow.up"; enabled: false; anchors.verticalCenter: parent.verticalCenter }
            PlainIconButton { symbol: "gear"; accessibilityLabel: "Settings"; enabled: false }
        }
    }
}
