import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// A small segmented control over texts: `options` [{text, value}], the
// chosen `value`; a click chooses.
Rectangle {
    id: root

    property var options: []
    property string value
    signal chosen(string value)

    implicitWidth: row.implicitWidth + 4
    implicitHeight: 24
    radius: 6
    color: Theme.fillTertiary

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 2
        spacing: 2
        Repeater {
            model: root.options
            delegate: AbstractButton {
                id: segment
                required property var modelData
                readonly property bool selected: root.value === modelData.value
                objectName: "segment:" + modelData.value
                Layout.fillHeight: true
                Layout.preferredWidth: Math.max(64, label.implicitWidth + 20)
                hoverEnabled: true
                checkable: false
                Accessible.name: modelData.text
                Accessible.role: Accessible.RadioButton
                onClicked: if (!selected) root.chosen(modelData.value)
                contentItem: Text {
                    id: label
                    text: segment.modelData.text
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.caption.pixelSize, segment.selected ? Font.DemiBold : Font.Normal)
                    color: segment.selected ? Theme.textPrimary : Theme.textSecondary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    radius: 5
                    color: segment.selected ? Theme.primaryBackground : segment.hovered ? Theme.fillQuaternary : "transparent"
                    border.width: segment.selected ? 1 : 0
                    border.color: Theme.controlBorderColor
                }
            }
        }
    }
}
