import QtQuick
import Velmora.Theme

// The capsule behind a control of the input bar: outlined in the secondary
// colour while idle, filled with a light accent tint while active.
Rectangle {
    property bool filled: false

    radius: height / 2
    color: filled ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.12)
                  : Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
    // The rim reads a little darker than the fill it surrounds.
    border.width: filled ? 0 : 1
    border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.2)
}
