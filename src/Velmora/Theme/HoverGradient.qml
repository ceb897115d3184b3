import QtQuick
import Velmora.Theme

// The fill of a primary button under the pointer (enabled, not pressed).
Gradient {
    orientation: Gradient.Horizontal
    GradientStop { position: 0; color: Theme.hoverLinearColor1 }
    GradientStop { position: 1; color: Theme.hoverLinearColor2 }
}
