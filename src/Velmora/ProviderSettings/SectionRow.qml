import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings

// One row of a section's card with its content padded; rows after the first
// visible one draw a hairline above them, like the form rows of the kit.
Item {
    id: root

    default property alias content: holder.data
    property real horizontalPadding: 12
    property real verticalPadding: 8
    readonly property bool firstShown: {
        const siblings = parent ? parent.children : []
        // Repeaters and other helpers have no height and do not count.
        for (let i = 0; i < siblings.length; ++i)
            if (siblings[i].visible && siblings[i].implicitHeight > 0)
                return siblings[i] === root
        return true
    }

    Layout.fillWidth: true
    implicitWidth: holder.implicitWidth + 2 * horizontalPadding
    implicitHeight: Math.max(36, holder.implicitHeight + 2 * verticalPadding)

    Rectangle {
        visible: !root.firstShown
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        height: 1
        color: Theme.separator
    }

    Item {
        id: holder
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
        implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
        height: implicitHeight
        function fit() {
            for (let i = 0; i < children.length; ++i)
                children[i].width = width
        }
        onWidthChanged: fit()
        Component.onCompleted: fit()
    }
}
