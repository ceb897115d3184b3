import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A button drawn like the input bar's controls: its content on a capsule
// filled with `background` and outlined with `stroke` (both the secondary
// colour at 0.1 unless given). Its action does nothing unless connected.
AbstractButton {
    id: root

    default property alias content: row.data
    property color stroke: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
    property color fill: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
    spacing: 6

    hoverEnabled: true
    focusPolicy: Qt.NoFocus
    leftPadding: 10
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    implicitWidth: row.implicitWidth + leftPadding + rightPadding
    implicitHeight: Math.max(26, row.implicitHeight + topPadding + bottomPadding)
    opacity: pressed ? 0.6 : 1

    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row { id: row; anchors.centerIn: parent; spacing: root.spacing }
    }
    background: Rectangle {
        radius: height / 2
        color: root.fill
        border.width: 1
        border.color: root.stroke
    }
}
