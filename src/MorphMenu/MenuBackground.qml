import QtQuick
import MorphMenu

// The backing of a menu panel: the content on a rounded background with a
// thin outline and a soft shadow in the panel's margin. The content brings
// its own padding.
Item {
    id: root

    property Item content

    implicitWidth: content ? content.implicitWidth : 0
    implicitHeight: content ? content.implicitHeight : 0

    // The shadow: a few widening rounded outlines fading outwards.
    Repeater {
        model: 6
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 1.5
            anchors.topMargin: -(index + 1) * 1.5 + 2
            anchors.bottomMargin: -(index + 1) * 1.5 - 2
            radius: 8 + (index + 1) * 1.5
            color: "transparent"
            border.width: 1.5
            border.color: Qt.rgba(MorphMenuStyle.shadow.r, MorphMenuStyle.shadow.g, MorphMenuStyle.shadow.b,
                                  MorphMenuStyle.shadow.a * (1 - index / 6) * 0.5)
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: MorphMenuStyle.background
        border.width: 1
        border.color: MorphMenuStyle.border
    }

    Component.onCompleted: if (content) { content.parent = root; content.x = 0; content.y = 0 }
    onWidthChanged: if (content) content.width = width
    onHeightChanged: if (content) content.height = height
}
