import QtQuick
import Velmora.Theme
import Velmora.Components

// The icon of a model, chosen from its id: the model's image when the
// application has one, else the "sparkles" symbol in the model gradient. It
// has no size of its own; callers give it one.
Item {
    id: root

    property string model
    readonly property string iconSource: ModelBadges.iconSource(model)

    implicitWidth: 30
    implicitHeight: 30

    Image {
        objectName: "modelImage"
        anchors.fill: parent
        visible: root.iconSource.length > 0
        source: root.iconSource
        sourceSize: Qt.size(width, height)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    GradientSymbol {
        objectName: "fallbackSymbol"
        anchors.fill: parent
        visible: root.iconSource.length === 0
        name: "sparkles"
        color1: Theme.modelNameLinearColor1
        color2: Theme.modelNameLinearColor2
    }
}
