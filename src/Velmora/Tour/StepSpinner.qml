import QtQuick
import QtQuick.Window
import Velmora.Theme

// The small spinning indicator of the tour's pictures: twelve spokes, the
// brightest one stepping round twelve times a second. It redraws only on its
// steps, and not at all while out of view.
Item {
    id: root

    property bool running: true
    property color color: Theme.textSecondary
    property int step: 0
    readonly property bool inView: visible && running && Window.window !== null
                                   && Window.window.visibility !== Window.Hidden
                                   && Window.window.visibility !== Window.Minimized

    implicitWidth: 16
    implicitHeight: 16

    Repeater {
        model: 12
        Rectangle {
            required property int index
            x: root.width / 2 - width / 2
            y: 0
            width: Math.max(1.5, root.width / 9)
            height: root.height * 0.28
            radius: width / 2
            color: root.color
            opacity: 0.2 + 0.8 * (((index - root.step) % 12 + 12) % 12 === 0 ? 1
                                  : (12 - (((index - root.step) % 12 + 12) % 12)) / 12 * 0.6)
            transform: Rotation { origin.x: width / 2; origin.y: root.height / 2; angle: index * 30 }
        }
    }

    Timer {
        interval: 83
        repeat: true
        running: root.inView
        onTriggered: root.step = (root.step + 1) % 12
    }
}
