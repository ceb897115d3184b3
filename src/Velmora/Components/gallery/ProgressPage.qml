import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// Progress rings around symbols (spinning, 0.3, 0.7, 1.0), the pulsing
// loading dot, the typing bubble, the shimmer, the autocompletion indicator
// and the drawer icon.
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
            title: "Progress states"
            RowLayout {
                spacing: 40
                Repeater {
                    model: [
                        { symbol: "mic.fill", progress: null },
                        { symbol: "arrow.up.circle.fill", progress: 0.3 },
                        { symbol: "character.cursor.ibeam", progress: 0.7 },
                        { symbol: "checkmark.circle.fill", progress: 1.0 }
                    ]
                    StrokeProgress {
                        required property var modelData
                        progress: modelData.progress
                        strokeWidth: 2
                        padding: 4
                        strokeColor: Theme.textSecondary
                        progressColor: Theme.accentColor
                        SymbolImage { name: modelData.symbol; size: 40; color: Theme.textPrimary }
                    }
                }
            }
        }

        PageSection {
            title: "Loading dots and typing bubble"
            RowLayout {
                spacing: 40
                AnimatableCircle { implicitWidth: 20; implicitHeight: 20; color: Theme.textSecondary }
                AnimatableCircle { implicitWidth: 20; implicitHeight: 20 }
                AnimatableCircle { }
                InputingBubble { }
            }
        }

        PageSection {
            title: "Shimmer on a busy label"
            Shimmer {
                Text { text: "Thinking…"; font: Theme.headline; color: Theme.textSecondary }
            }
        }

        PageSection {
            title: "Autocompletion loading"
            AutoCompleteLoadingView { counter: 2 }
        }

        PageSection {
            title: "Drawer icon (two designs, and a wide one)"
            RowLayout {
                spacing: 24
                DrawerIcon { width: 30; height: 30 }
                DrawerIcon { width: 30; height: 30; barThicknessRatio: 0.16; longBarInsetRatio: 0.05; shortBarInsetRatio: 0.25; barCornerRadius: 3 }
                Rectangle {
                    implicitWidth: 44; implicitHeight: 44; radius: 12
                    color: Theme.secondaryBackground
                    DrawerIcon { anchors.centerIn: parent; width: 22; height: 22; color: Theme.textSecondary }
                }
            }
        }
    }
}
