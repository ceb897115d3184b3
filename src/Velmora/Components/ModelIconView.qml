import QtQuick
import Velmora.Theme
import Velmora.Components

// The icon of a model, chosen from its id: the model family's image when the
// application has one (a monochrome logo drawn in the text colour), else the
// "sparkles" symbol in the model gradient. It has no size of its own; callers
// give it one.
Item {
    id: root

    property string model
    readonly property string iconName: ModelBadges.iconName(model)

    implicitWidth: 30
    implicitHeight: 30

    Image {
        objectName: "modelImage"
        anchors.fill: parent
        visible: root.iconName.length > 0
        source: root.iconName.length > 0
                ? "image://symbol/" + encodeURIComponent(root.iconName) + "?color=" + String(Theme.textPrimary).substring(1)
                : ""
        sourceSize: Qt.size(Math.max(1, Math.ceil(width)), Math.max(1, Math.ceil(height)))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    GradientSymbol {
        objectName: "fallbackSymbol"
        anchors.fill: parent
        visible: root.iconName.length === 0
        name: "sparkles"
        color1: Theme.modelNameLinearColor1
        color2: Theme.modelNameLinearColor2
    }
}
