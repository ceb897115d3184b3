import QtQuick
import Velmora.Theme
import Velmora.Components
import Velmora.Assets

// One model of every family of the built-in catalogue (the first that is not
// deprecated): its icon and its name, on one grid.
Rectangle {
    implicitWidth: 620
    implicitHeight: grid.implicitHeight + 40
    color: Theme.windowBackground

    Flow {
        id: grid
        x: 20
        y: 20
        width: parent.width - 40
        spacing: 16
        Repeater {
            model: ModelFamilies.representatives
            Item {
                required property string modelData
                objectName: "modelCell"
                width: 100
                height: cell.implicitHeight < 80 ? 80 : cell.implicitHeight
                Column {
                    id: cell
                    anchors.centerIn: parent
                    spacing: 8
                    ModelIconView { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 40; model: modelData }
                    Text {
                        width: 100
                        text: ModelFamilies.displayName(modelData)
                        textFormat: Text.PlainText
                        font: Theme.caption
                        color: Theme.textPrimary
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
