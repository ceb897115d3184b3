import QtQuick
import Velmora.Theme
import Velmora.Components

// A model name as given, in the body font's medium weight, drawn in the model
// gradient from the leading to the trailing edge.
GradientText {
    property string model

    text: model
    font: Theme.font(Theme.body.pixelSize, Font.Medium)
    color1: Theme.modelNameLinearColor1
    color2: Theme.modelNameLinearColor2
}
