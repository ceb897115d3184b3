import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// Any one-line content padded 8 by 15, full width and leading, on the tinted
// capsule of the input bar's controls.
Rectangle {
    default property alias content: holder.data

    Layout.fillWidth: true
    implicitWidth: holder.implicitWidth + 30
    implicitHeight: holder.implicitHeight + 16
    radius: height / 2
    color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
    clip: true

    Item {
        id: holder
        x: 15
        y: 8
        width: parent.width - 30
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
}
