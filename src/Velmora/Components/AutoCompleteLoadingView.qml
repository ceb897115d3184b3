import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// The capsule shown while an autocompletion is answered: a pencil, three dots
// that light up one after another every half second (none in the first half
// second, then one, two, three, and again), and a red stop button.
Rectangle {
    id: root

    signal stopRequested()
    property int counter: 0
    property int tickInterval: 500
    // Shown in its window; each showing starts again with no dot lit.
    readonly property bool inView: visible && Window.window !== null && Window.window.visible
    onInViewChanged: if (inView) counter = 0

    implicitWidth: row.implicitWidth + 24
    implicitHeight: Math.min(30, row.implicitHeight + 12)
    radius: 10
    color: Theme.windowBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 10

        SymbolImage { name: "pencil.line"; size: 20; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }

        Row {
            objectName: "dots"
            spacing: 5
            anchors.verticalCenter: parent.verticalCenter
            Repeater {
                model: 3
                Rectangle {
                    required property int index
                    width: 4
                    height: 4
                    radius: 2
                    color: Theme.textPrimary
                    opacity: root.counter >= index + 1 ? 1 : 0
                }
            }
        }

        T.Button {
            objectName: "stopButton"
            implicitWidth: 18
            implicitHeight: 18
            anchors.verticalCenter: parent.verticalCenter
            Accessible.name: qsTr("Stop")
            onClicked: root.stopRequested()
            contentItem: Item { SymbolImage { anchors.centerIn: parent; name: "stop.fill"; size: 14; color: Theme.destructive } }
            background: Item {}
        }
    }

    Timer {
        interval: root.tickInterval
        repeat: true
        running: root.inView
        onTriggered: root.counter = root.counter % 3 + 1
    }
}
