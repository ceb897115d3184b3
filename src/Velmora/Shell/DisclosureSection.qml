import QtQuick
import QtQuick.Layouts

// A collapsible group: clicking anywhere on its label asks to flip `expanded`
// (toggled); the content shows only while expanded, sliding open and closed.
ColumnLayout {
    id: root

    property bool expanded: true
    signal toggled()
    property alias label: labelHolder.data
    default property alias content: contentHolder.data

    spacing: 2

    Item {
        id: labelHolder
        Layout.fillWidth: true
        implicitHeight: childrenRect.height
        TapHandler { onTapped: root.toggled() }
    }
    Item {
        id: clip
        Layout.fillWidth: true
        clip: true
        implicitHeight: root.expanded ? contentHolder.implicitHeight : 0
        visible: implicitHeight > 0
        Behavior on implicitHeight { NumberAnimation { duration: 180; easing.type: Easing.InOutQuad } }
        ColumnLayout {
            id: contentHolder
            width: parent.width
            spacing: 2
        }
    }
}
