import QtQuick
import Velmora.Theme
import Velmora.MessageRendering

// A displayed formula on a line of its own, centred; a formula wider than the
// message scrolls sideways.
Item {
    id: root

    property string formula
    property real formulaWidth
    property real formulaHeight

    implicitWidth: formulaWidth
    implicitHeight: formulaHeight

    HorizontalScrollArea {
        id: scroller
        anchors.fill: parent
        contentWidth: root.formulaWidth

        FormulaItem {
            objectName: "formulaImage"
            x: Math.max(0, (scroller.width - width) / 2) - scroller.contentX
            width: root.formulaWidth
            height: root.formulaHeight
            formula: root.formula
            color: Theme.textPrimary
        }
    }
}
