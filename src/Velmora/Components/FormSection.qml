import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// A labelled group of form rows. Wide (no size class, or regular): the title
// as the group's header above a card holding the rows. Compact: the rows
// alone, each row then carrying its own title as a header. The title keeps
// its own capitalisation.
ColumnLayout {
    id: root

    property string title
    property string horizontalSizeClass: ""
    readonly property bool compact: horizontalSizeClass === "compact"
    default property alias rows: card.rows

    spacing: 6

    Text {
        objectName: "sectionHeader"
        visible: !root.compact && root.title.length > 0
        text: root.title
        textFormat: Text.PlainText
        font: Theme.headline
        color: Theme.textPrimary
        Layout.leftMargin: 4
    }

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: card.implicitHeight
        radius: 8
        color: root.compact ? "transparent" : Theme.primaryBackground
        border.width: root.compact ? 0 : 1
        border.color: Theme.controlBorderColor

        ColumnLayout {
            id: card
            property alias rows: card.data
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0
        }
    }
}
