import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Playgrounds

// Ten cards and, above them, the id of the card at the scroll position
// ("nil" before any scrolling).
Item {
    id: root

    readonly property var scrollPosition: list.movedByUser ? list.topId : null

    implicitWidth: 480
    implicitHeight: 560

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        MaterialSurface {
            Layout.fillWidth: true
            material: "regular"
            implicitHeight: header.implicitHeight + 24
            RowLayout {
                id: header
                anchors.centerIn: parent
                spacing: 6
                Text { text: "Current Scroll Position ID:"; font: Theme.headline; color: Theme.textPrimary }
                Text {
                    objectName: "positionId"
                    text: root.scrollPosition === null ? "nil" : String(root.scrollPosition)
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.headline.pixelSize, Font.Bold)
                    color: "#2f6bff"
                }
            }
        }
        PositionedList { id: list; Layout.fillWidth: true; Layout.fillHeight: true }
    }
}
