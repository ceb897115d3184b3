import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// The toolbar of a mockup screen: items at the leading edge (navigation), a
// title in the middle (principal) and items at the trailing edge, over a
// hairline.
Item {
    id: root

    property alias navigation: leading.data
    property alias principal: middle.data
    property alias primaryAction: trailing.data

    implicitHeight: 44

    Row { id: leading; x: 8; anchors.verticalCenter: parent.verticalCenter }
    Item {
        id: middle
        anchors.centerIn: parent
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
    }
    Row { id: trailing; anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter }
    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
}
