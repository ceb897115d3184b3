import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// Symbol buttons that bounce when pressed, symbols that react to the pointer,
// the plain image button and the sending indicator.
Rectangle {
    implicitWidth: 640
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        spacing: 28

        PageSection {
            title: "Bounce down effect"
            Text { text: "Tap the buttons to see animations"; font: Theme.headline; color: Theme.textSecondary }
            RowLayout {
                spacing: 8
                AnimatedSymbolButton { symbol: "doc.on.doc"; accessibilityLabel: "Copy"; onClicked: console.log("Copy tapped") }
                AnimatedSymbolButton { symbol: "square.and.arrow.up"; accessibilityLabel: "Share"; onClicked: console.log("Share tapped") }
                AnimatedSymbolButton { symbol: "heart"; accessibilityLabel: "Like"; onClicked: console.log("Heart tapped") }
                AnimatedSymbolButton { symbol: "speaker.wave.2"; accessibilityLabel: "Speak" }
                AnimatedSymbolButton { symbol: "trash"; accessibilityLabel: "Delete"; enabled: false }
            }
        }

        PageSection {
            title: "Hover effect (the second is focused)"
            RowLayout {
                spacing: 20
                HoverSymbol { name: "gear"; size: 20 }
                HoverSymbol { name: "star"; size: 20; focused: true }
                ScaleUpSymbol { name: "mic.fill"; size: 20; color: Theme.textSecondary; active: true }
            }
        }

        PageSection {
            title: "Image button and sending indicator"
            RowLayout {
                spacing: 20
                ImageButton { symbol: "circle"; label: "Circle" }
                PaperPlaneButton { }
                PaperPlaneButton { symbolSize: 22; color: Theme.textPrimary }
            }
        }
    }
}
