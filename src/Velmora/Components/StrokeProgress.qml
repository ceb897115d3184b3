import QtQuick
import Velmora.Theme
import Velmora.Components

// A ring around its content (usually a symbol): a faint full track and over it
// an arc from 12 o'clock showing `progress` (0..1), or, while no fraction is
// known (progress null), a fifth of a circle turning clockwise once a second.
// The stroke ends `padding` away from the content.
Item {
    id: root

    default property alias content: holder.data
    property var progress: null
    property real strokeWidth: 2
    property color strokeColor: Theme.textSecondary
    property color progressColor: Theme.accentColor
    property real padding: 2

    readonly property bool spinning: progress === null || progress === undefined
    readonly property real inset: strokeWidth * 0.5 + padding
    // Whether the spinner is turning now.
    readonly property bool turning: spin.running

    implicitWidth: holder.implicitWidth + 2 * inset
    implicitHeight: holder.implicitHeight + 2 * inset

    Item {
        id: holder
        x: root.inset
        y: root.inset
        width: root.width - 2 * root.inset
        height: root.height - 2 * root.inset
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }

    // The circle fills the padded area; the stroke is centred on its outline.
    ArcItem {
        objectName: "track"
        anchors.fill: parent
        anchors.margins: -root.strokeWidth / 2
        strokeWidth: root.strokeWidth
        color: Qt.rgba(root.strokeColor.r, root.strokeColor.g, root.strokeColor.b, root.strokeColor.a * 0.3)
    }

    ArcItem {
        objectName: "arc"
        visible: !root.spinning
        anchors.fill: parent
        anchors.margins: -root.strokeWidth / 2
        strokeWidth: root.strokeWidth
        color: root.progressColor
        roundCap: true
        to: root.spinning ? 0 : Math.max(0, Math.min(1, Number(root.progress)))
    }

    // From 3 o'clock; it keeps turning whenever no fraction is known, also
    // after a phase with a fraction.
    ArcItem {
        objectName: "spinner"
        visible: root.spinning
        anchors.fill: parent
        anchors.margins: -root.strokeWidth / 2
        strokeWidth: root.strokeWidth
        color: root.progressColor
        roundCap: true
        from: 0.25
        to: 0.45

        RotationAnimator on rotation {
            id: spin
            from: 0
            to: 360
            duration: 1000
            loops: Animation.Infinite
            running: root.spinning && root.visible
        }
    }
}
