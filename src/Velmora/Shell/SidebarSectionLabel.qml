import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Shell

// A section title of the sidebar with its disclosure triangle (down when
// expanded, right when collapsed).
Item {
    id: root

    required property AppTheme appTheme
    property string title
    property bool expanded: true
    default property alias trailing: trailingHolder.data

    implicitWidth: 200
    implicitHeight: 30

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 8
        spacing: 6
        Text {
            text: root.title
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: Theme.callout.pixelSize
            font.weight: Font.Medium
            color: root.appTheme.sidebar.secondaryTextColor
        }
        SymbolImage {
            name: "triangle.fill"
            size: 6
            color: root.appTheme.sidebar.secondaryTextColor
            opacity: 0.8
            rotation: root.expanded ? 180 : 90
            Behavior on rotation { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
        Item { Layout.fillWidth: true }
        Item {
            id: trailingHolder
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
        }
    }
}
