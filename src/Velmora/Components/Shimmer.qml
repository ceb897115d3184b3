import QtQuick
import Qt5Compat.GraphicalEffects
import Velmora.Theme
import Velmora.Components

// A busy look for any content (a loading label, a thinking indicator): it
// brightens in pulses as a band of three crests travels across its width
// once per `duration` seconds. Only the brightness changes. Without a
// hardware scene graph (the software renderer draws no effects) the content
// shows unchanged.
Item {
    id: root

    default property alias content: holder.data
    property real duration: 1.6
    property real waveWidth: 60
    property real intensity: 0.35
    property real phase: 0
    readonly property real brightness: KitGeometry.shimmerBrightness(phase, width, waveWidth, intensity)
    readonly property bool effective: GraphicsInfo.api !== GraphicsInfo.Software

    implicitWidth: holder.implicitWidth
    implicitHeight: holder.implicitHeight

    Item {
        id: holder
        anchors.fill: parent
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        visible: !root.effective
    }

    Loader {
        anchors.fill: parent
        active: root.effective
        sourceComponent: BrightnessContrast {
            source: holder
            brightness: root.brightness
        }
    }

    NumberAnimation on phase {
        from: 0
        to: 1
        duration: root.duration * 1000
        loops: Animation.Infinite
        running: root.visible
    }
}
