import QtQuick
import Velmora.Theme

// Any content (a text by default) as a capsule badge. Presets: "default" (the
// text background, insets 4 / 10), "warning" (yellow at 40 %, 6 / 10),
// "success" (green at 30 %, 5 / 12), "info" (blue at 25 %, 4 / 9); or a colour
// and insets of one's own. The font is the subheadline unless the content
// sets its own.
Rectangle {
    id: root

    property string text
    property string preset: "default"
    property color badgeColor: preset === "warning" ? Qt.rgba(1.0, 0.8, 0.0, 0.4)
                             : preset === "success" ? Qt.rgba(0.2, 0.78, 0.35, 0.3)
                             : preset === "info" ? Qt.rgba(0.0, 0.48, 1.0, 0.25)
                             : Theme.textBackground
    // Top and bottom, then leading and trailing.
    property real verticalInset: preset === "warning" ? 6 : preset === "success" ? 5 : 4
    property real horizontalInset: preset === "success" ? 12 : preset === "info" ? 9 : 10
    default property alias content: slot.data

    implicitWidth: (slot.children.length > 0 ? slot.implicitWidth : label.implicitWidth) + 2 * horizontalInset
    implicitHeight: (slot.children.length > 0 ? slot.implicitHeight : label.implicitHeight) + 2 * verticalInset
    radius: height / 2
    color: badgeColor

    Text {
        id: label
        anchors.centerIn: parent
        visible: slot.children.length === 0
        text: root.text
        textFormat: Text.PlainText
        font: Theme.subheadline
        color: Theme.textPrimary
    }
    Item {
        id: slot
        anchors.centerIn: parent
        implicitWidth: childrenRect.width
        implicitHeight: childrenRect.height
        width: implicitWidth
        height: implicitHeight
    }
}
