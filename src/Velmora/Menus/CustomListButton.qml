import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// One row of a popover menu: a leading symbol 20 wide, the title (verbatim),
// and a trailing symbol in the secondary colour. The whole row takes the
// click, the empty middle too.
AbstractButton {
    id: root

    property string title
    property string leadingIcon
    property string trailingIcon

    Layout.fillWidth: true
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 10
    hoverEnabled: true
    focusPolicy: Qt.TabFocus

    background: Rectangle {
        anchors.fill: parent
        anchors.leftMargin: -6
        anchors.rightMargin: -6
        radius: 6
        color: root.pressed ? Theme.fillTertiary : root.hovered ? Theme.fillQuaternary : "transparent"
    }
    contentItem: Item {
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        RowLayout {
            id: row
            anchors.fill: parent
            spacing: 12
            Item {
                implicitWidth: 20
                implicitHeight: 18
                SymbolImage { anchors.centerIn: parent; name: root.leadingIcon; size: 15; color: Theme.textPrimary }
            }
            Text {
                text: root.title
                textFormat: Text.PlainText
                font: Theme.body
                color: Theme.textPrimary
            }
            Item { Layout.fillWidth: true; implicitWidth: 8 }
            SymbolImage { name: root.trailingIcon; size: 12; color: Theme.textSecondary }
        }
    }
}
