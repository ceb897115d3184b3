import QtQuick
import Velmora.Theme

// The box of the application's own controls: filled with primaryBackground
// and outlined by a 1-point controlBorderColor line lying wholly inside it.
// Place it as a control's background.
Rectangle {
    property real cornerRadius: 8

    radius: cornerRadius
    color: Theme.primaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor
}
