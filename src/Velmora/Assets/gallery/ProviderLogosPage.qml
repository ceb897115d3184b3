import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Assets

// The provider logos one below the other, fitted into 40 by 40 points on a
// circle of the bar material, to judge how they draw; the list scrolls when
// the window is shorter.
Rectangle {
    implicitWidth: 360
    implicitHeight: logos.implicitHeight + 40
    color: Theme.windowBackground

    Flickable {
        anchors.fill: parent
        contentHeight: logos.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: logos
            anchors.horizontalCenter: parent.horizontalCenter
            y: 20
            spacing: 8
            Repeater {
                model: ["providers/anthropic", "providers/openai", "providers/google", "providers/google-vertex",
                        "providers/zai", "providers/moonshot", "providers/kimi-for-coding", "providers/minimax"]
                Row {
                    required property string modelData
                    spacing: 14
                    Rectangle {
                        width: 48
                        height: 48
                        radius: 24
                        color: Theme.dark ? Qt.alpha("#ffffff", 0.1) : Qt.alpha("#000000", 0.06)
                        border.width: 1
                        border.color: Theme.controlBorderColor
                        LogoImage {
                            objectName: "logo"
                            x: 4
                            y: 4
                            width: 40
                            height: 40
                            name: modelData
                            color: Theme.textPrimary
                        }
                    }
                    Text {
                        width: 180
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        textFormat: Text.PlainText
                        font: Theme.monoFont(Theme.footnote.pixelSize)
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
