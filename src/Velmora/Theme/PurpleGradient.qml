import QtQuick
import Velmora.Theme

// The resting fill of primary buttons: purpleLinearColor1 at the leading edge
// to purpleLinearColor2 at the trailing edge.
Gradient {
    orientation: Gradient.Horizontal
    GradientStop { position: 0; color: Theme.purpleLinearColor1 }
    GradientStop { position: 1; color: Theme.purpleLinearColor2 }
}
