import QtQuick
import QtQuick.Controls
import Velmora.Theme

// The toggle half of a split control: 18 points before its label, at least
// 34 by 26, the whole rectangle clickable, no background and no dimming.
AbstractButton {
    id: root

    default property alias label: holder.data

    focusPolicy: Qt.TabFocus
    leftPadding: 18
    rightPadding: 0
    topPadding: 0
    bottomPadding: 0
    implicitWidth: Math.max(34, leftPadding + holder.childrenRect.width)
    implicitHeight: Math.max(26, holder.childrenRect.height)
    Accessible.name: text

    contentItem: Item {
        id: holder
    }
    background: Item {}
}
