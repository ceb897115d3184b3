import QtQuick
import MorphMenu

// A floating menu's content drawn in place on its panel's background, as it
// opens (the panels themselves are windows of their own, which a page's
// picture does not show).
Rectangle {
    default property alias content: holder.data

    implicitWidth: holder.childrenRect.width + 8
    implicitHeight: holder.childrenRect.height + 8
    radius: 8
    color: MorphMenuStyle.background
    border.width: 1
    border.color: MorphMenuStyle.border

    Item { id: holder; x: 4; y: 4; width: parent.width - 8; height: parent.height - 8 }
}
