import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Theme.Gallery

// Every symbol of the icon catalogue, tinted, with its name; the last tile is
// an unknown name, which must show the dashed fallback.
Item {
    implicitWidth: 900
    implicitHeight: flow.implicitHeight + 48

    Flow {
        id: flow
        x: 24
        y: 24
        width: parent.width - 48
        spacing: 6

        Repeater {
            model: SymbolNames.names.concat(["a.circle", "42.square.fill", "no.such.symbol"])
            delegate: Rectangle {
                required property string modelData
                width: 136
                height: 58
                radius: 8
                color: Theme.secondaryBackground
                Column {
                    anchors.centerIn: parent
                    width: parent.width - 8
                    spacing: 6
                    SymbolImage {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: modelData
                        size: 20
                        color: Theme.textPrimary
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        textFormat: Text.PlainText
                        font: Theme.caption2
                        color: Theme.textSecondary
                        elide: Text.ElideMiddle
                    }
                }
            }
        }
    }
}
