import QtQuick
import Velmora.Theme

// The tour's five page dots: the dot of the current page (selectedTab, 1 to
// 5) stands out, the others are faint; a number outside 1 to 5 marks none. A
// click on a dot asks for its page.
Row {
    id: root

    property int selectedTab: 1
    signal selected(int tab)

    spacing: 8

    Repeater {
        model: 5
        Item {
            id: dot
            required property int index
            readonly property bool current: dot.index + 1 === root.selectedTab
            objectName: "tourDot" + (index + 1)
            width: 10
            height: 10
            Rectangle {
                anchors.fill: parent
                radius: 5
                color: dot.current ? Theme.textSecondary : Theme.textQuaternary
            }
            MouseArea {
                anchors.fill: parent
                anchors.margins: -5
                cursorShape: Qt.PointingHandCursor
                onClicked: root.selected(dot.index + 1)
            }
        }
    }
}
