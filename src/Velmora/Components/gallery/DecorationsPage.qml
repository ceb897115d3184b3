import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The session separator, the logo badge, tab labels and the blend sample.
Rectangle {
    implicitWidth: 640
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        width: 576
        spacing: 28

        PageSection {
            title: "New session separator"
            Layout.fillWidth: true
            NewSessionSeparator { Layout.fillWidth: true }
        }
        PageSection {
            title: "Logo badge"
            LogoBadge { }
        }
        PageSection {
            title: "Tab labels"
            RowLayout {
                spacing: 24
                TabLabel { label: "General"; asset: "settingsGeneral" }
                Column {
                    spacing: 2
                    SymbolImage { name: "gear"; size: 22; color: Theme.textPrimary; anchors.horizontalCenter: parent.horizontalCenter }
                    Text { text: "Gear"; font: Theme.footnote; color: Theme.textPrimary }
                }
            }
        }
        PageSection {
            title: "Blend sample (on a dark panel)"
            Rectangle {
                implicitWidth: blend.implicitWidth
                implicitHeight: blend.implicitHeight
                color: "#1f1f28"
                BlendPlay { id: blend }
            }
        }
    }
}
