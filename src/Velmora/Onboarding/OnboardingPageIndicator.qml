import QtQuick
import Velmora.Theme

// One dot per page, the current one in the accent colour.
Row {
    id: root

    property int count: 4
    property int currentPage: 0
    property bool animated: true

    spacing: 8

    Repeater {
        model: root.count
        delegate: Rectangle {
            required property int index
            objectName: "pageDot" + index
            readonly property bool current: index === root.currentPage
            width: 8
            height: 8
            radius: 4
            color: current ? Theme.accentColor : Qt.alpha(Theme.textSecondary, 0.3)
            Behavior on color {
                enabled: root.animated
                ColorAnimation { duration: 200; easing.type: Easing.InOutQuad }
            }
        }
    }
}
