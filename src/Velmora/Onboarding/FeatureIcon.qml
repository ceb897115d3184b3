import QtQuick
import Velmora.Theme
import Velmora.Onboarding

// A feature's symbol in white on its gradient, a square of side `size` with
// corners of 0.22 × size.
Item {
    id: root

    required property var feature
    property real size: 44

    implicitWidth: size
    implicitHeight: size

    GradientTile {
        anchors.fill: parent
        radius: OnboardingContent.cornerRadius(root.size)
        color1: root.feature.colors[0]
        color2: root.feature.colors[1]
    }
    SymbolImage {
        anchors.centerIn: parent
        name: root.feature.symbol
        size: OnboardingContent.symbolSize(root.size)
        color: "white"
    }
}
