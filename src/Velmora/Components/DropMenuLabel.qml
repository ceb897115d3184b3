import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The label of a drop-down menu: the text and a small bold chevron 4 points
// after it (or at the trailing edge with insertSpacer), padded 12 / 6 / 6 in a
// rounded outlined box at least 20 high inside the padding.
Rectangle {
    id: root

    property string text
    property bool insertSpacer: false
    // Content before the chevron instead of the text.
    default property alias content: slot.data

    implicitWidth: row.implicitWidth + 12 + 6
    implicitHeight: Math.max(20, row.implicitHeight) + 12
    radius: 8
    color: Theme.primaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 6
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 4

        Text {
            visible: slot.children.length === 0
            text: root.text
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textPrimary
            elide: Text.ElideRight
            Layout.fillWidth: !root.insertSpacer
        }
        Item {
            id: slot
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
        Item { visible: root.insertSpacer; Layout.fillWidth: true }
        SymbolImage {
            name: "chevron.down"
            size: 8
            color: Theme.textSecondary
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
