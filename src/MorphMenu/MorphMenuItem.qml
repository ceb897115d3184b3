import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import MorphMenu

// One item of a menu: a full-width row at least 32 high with a hover
// highlight. Choosing it first runs `triggered`, then closes every open menu.
T.AbstractButton {
    id: root

    signal triggered()
    // Content instead of the text (an icon and a title, say).
    default property alias content: slot.data

    font: MorphMenuStyle.font
    leftPadding: 10
    rightPadding: 10
    topPadding: 2
    bottomPadding: 2
    Layout.fillWidth: true
    implicitWidth: Math.max(140, (slot.children.length > 0 ? slot.implicitWidth : label.implicitWidth) + leftPadding + rightPadding)
    implicitHeight: Math.max(32, (slot.children.length > 0 ? slot.implicitHeight : label.implicitHeight)) + topPadding + bottomPadding

    onClicked: {
        root.triggered()
        MenuEnvironment.dismissAllMenus()
    }

    contentItem: RowLayout {
        spacing: 10
        Text {
            id: label
            visible: slot.children.length === 0
            text: root.text
            textFormat: Text.PlainText
            font: root.font
            color: root.enabled ? MorphMenuStyle.text : MorphMenuStyle.secondaryText
            Layout.fillWidth: true
            elide: Text.ElideRight
        }
        Item {
            id: slot
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.fillWidth: true
        }
    }
    background: MenuHoverable { }
}
