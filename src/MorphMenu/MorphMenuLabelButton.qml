import QtQuick
import QtQuick.Templates as T
import MorphMenu

// A label button whose rounded background grows from a tenth of its size to
// full size while it is pressed.
T.AbstractButton {
    id: root

    default property alias content: holder.data

    implicitWidth: holder.implicitWidth + leftPadding + rightPadding
    implicitHeight: holder.implicitHeight + topPadding + bottomPadding
    padding: 6

    contentItem: Item {
        id: holder
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
    }
    background: Rectangle {
        objectName: "pressedBackground"
        radius: 8
        color: root.down ? Qt.rgba(MorphMenuStyle.text.r, MorphMenuStyle.text.g, MorphMenuStyle.text.b, 0.1) : "transparent"
        scale: root.down ? 1.0 : 0.1
    }
}
