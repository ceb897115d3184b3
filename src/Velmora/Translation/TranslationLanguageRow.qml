import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// One language of the language page: its name, and a green add or a red
// remove button. Enabled rows carry a handle to drag them into order.
Item {
    id: root

    property string name
    property bool adds: false
    property bool actionVisible: true
    property bool showSeparator: false
    property bool draggable: false
    property int rowIndex: 0
    signal action()
    signal moveRequested(int from, int to)

    implicitHeight: 36

    Rectangle {
        visible: root.showSeparator
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        height: 1
        color: Theme.separator
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        spacing: 8
        SymbolImage {
            visible: root.draggable
            name: "line.3.horizontal"
            size: 12
            color: Theme.textTertiary
            DragHandler {
                id: drag
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: {
                    if (!active) {
                        const rows = Math.round(drag.activeTranslation.y / root.height)
                        if (rows !== 0)
                            root.moveRequested(root.rowIndex, Math.max(0, root.rowIndex + rows + (rows > 0 ? 1 : 0)))
                    }
                }
            }
        }
        Text {
            Layout.fillWidth: true
            text: root.name
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
        AbstractButton {
            objectName: root.adds ? "addButton" : "removeButton"
            visible: root.actionVisible
            implicitWidth: 24
            implicitHeight: 24
            Accessible.name: root.adds ? qsTr("Add %1").arg(root.name) : qsTr("Remove %1").arg(root.name)
            onClicked: root.action()
            contentItem: Item {
                SymbolImage {
                    anchors.centerIn: parent
                    name: root.adds ? "plus.circle.fill" : "minus.circle.fill"
                    size: 16
                    color: root.adds ? Theme.success : Theme.destructive
                }
            }
            background: Item {}
        }
    }
}
