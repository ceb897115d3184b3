import QtQuick
import Velmora.Theme

// A top-to-bottom background that starts with chatLinearBackgroundColor2.
Gradient {
    GradientStop { position: 0; color: Theme.chatLinearBackgroundColor2 }
    GradientStop { position: 1; color: Theme.chatLinearBackgroundColor1 }
}
