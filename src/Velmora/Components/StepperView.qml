import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// An integer stepper: a minus cell, the value and a plus cell, each a third of
// the width, in one outlined box 32 high. A step moves by exactly 1; minus is
// disabled at or below the minimum, plus at or above the maximum. A value
// outside the bounds is not clamped.
//
// The value is the caller's: a step asks for the new value through
// valueEdited, so a caller that binds value to its own state keeps its
// binding by writing that state there. A stepper whose value nobody takes
// up sets it itself.
//
//     StepperView { value: settings.count; onValueEdited: v => settings.count = v }
ControlOutline {
    id: root

    property int value: 0
    property int minValue: 0
    property int maxValue: 10
    readonly property bool canDecrement: value > minValue
    readonly property bool canIncrement: value < maxValue

    signal valueEdited(int value)

    function step(delta) {
        const next = root.value + delta
        root.valueEdited(next)
        if (root.value !== next)
            root.value = next
    }

    implicitWidth: 120
    implicitHeight: 32

    component Cell: T.Button {
        id: cell
        property string symbol
        width: (root.width - 2) / 3
        height: root.height
        focusPolicy: Qt.TabFocus
        contentItem: Item {
            SymbolImage {
                anchors.centerIn: parent
                name: cell.symbol
                size: 12
                color: cell.enabled ? Theme.textPrimary : Theme.textQuaternary
            }
        }
        background: Rectangle {
            color: cell.down ? Theme.fillTertiary : "transparent"
            radius: 8
        }
    }

    Row {
        anchors.fill: parent
        Cell {
            objectName: "decrement"
            symbol: "minus"
            Accessible.name: qsTr("Decrement")
            enabled: root.canDecrement
            onClicked: if (root.minValue < root.value) root.step(-1)
        }
        Rectangle { width: 1; height: parent.height; color: Theme.controlBorderColor }
        Text {
            objectName: "valueText"
            width: (root.width - 2) / 3
            height: parent.height
            text: Number(root.value).toLocaleString(Qt.locale(), "f", 0)
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textPrimary
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        Rectangle { width: 1; height: parent.height; color: Theme.controlBorderColor }
        Cell {
            objectName: "increment"
            symbol: "plus"
            Accessible.name: qsTr("Increment")
            enabled: root.canIncrement
            onClicked: if (root.value < root.maxValue) root.step(1)
        }
    }
}
