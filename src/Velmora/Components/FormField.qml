import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// One labelled form row holding a control. Wide (no size class, or regular):
// the title beside the control. Compact: the title as a header above the
// control, in its own capitalisation.
Item {
    id: root

    property string title
    property string horizontalSizeClass: ""
    readonly property bool compact: horizontalSizeClass === "compact"
    property real labelWidth: 170
    // Shown instead of the title text (a custom label).
    property Component label: null
    default property alias content: holder.data

    // The row's control is named after the title for assistive technologies:
    // the first control in it with an empty fieldLabel gets the title.
    function labelControl(item, depth) {
        if (item.fieldLabel !== undefined) {
            if (item.fieldLabel.length === 0)
                item.fieldLabel = Qt.binding(() => root.title)
            return true
        }
        if (depth > 3)
            return false
        for (let i = 0; i < item.children.length; ++i)
            if (labelControl(item.children[i], depth + 1))
                return true
        return false
    }

    Layout.fillWidth: true
    implicitWidth: layout.implicitWidth + (compact ? 0 : 24)
    implicitHeight: layout.implicitHeight + (compact ? 12 : 16)

    Rectangle {
        // Between rows of a card, not above the first.
        visible: !root.compact && root.parent !== null && root.parent.children[0] !== root
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        height: 1
        color: Theme.separator
    }

    GridLayout {
        id: layout
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.compact ? 0 : 12
        anchors.rightMargin: root.compact ? 0 : 12
        anchors.verticalCenter: parent.verticalCenter
        columns: root.compact ? 1 : 2
        columnSpacing: 12
        rowSpacing: 6

        Loader {
            objectName: "fieldLabel"
            Layout.preferredWidth: root.compact ? -1 : root.labelWidth
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.label ? root.label : titleText
        }
        Item {
            id: holder
            Layout.fillWidth: true
            implicitWidth: children.length > 0 ? children[0].implicitWidth : 0
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            // The control takes the row's width.
            function fit() { for (let i = 0; i < children.length; ++i) children[i].width = width }
            onWidthChanged: fit()
            Component.onCompleted: {
                fit()
                for (let i = 0; i < children.length; ++i)
                    root.labelControl(children[i], 0)
            }
        }
    }

    Component {
        id: titleText
        Text {
            text: root.title
            textFormat: Text.PlainText
            font: root.compact ? Theme.footnote : Theme.body
            color: root.compact ? Theme.textSecondary : Theme.textPrimary
            elide: Text.ElideRight
        }
    }
}
