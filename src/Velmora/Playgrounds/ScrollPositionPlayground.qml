import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Playgrounds

// Ten cards with every part of their scroll position shown above them: the
// card's id, the point, the edge and whether the user put it there; and
// buttons that scroll to the top, to card 5 and to the bottom.
Item {
    id: root

    // The position as last set: by the user (the id of the card at the
    // top), by an edge, or by a card's id.
    property var viewId: null
    property var point: null
    property string edge: ""
    property bool positionedByUser: false

    implicitWidth: 480
    implicitHeight: 620

    function scrollTo(target) {
        positionedByUser = false
        list.movedByUser = false
        point = null
        if (target === "top" || target === "bottom") {
            viewId = null
            edge = target
            scroller.to = target === "top" ? list.originY - list.topMargin
                                           : list.originY + list.contentHeight - list.height + list.bottomMargin
        } else {
            viewId = target
            edge = ""
            const saved = list.contentY
            list.positionViewAtIndex(target, ListView.Beginning)
            scroller.to = list.contentY
            list.contentY = saved
        }
        scroller.restart()
    }

    Connections {
        target: list
        function onMovementStarted() {
            root.positionedByUser = true
            root.edge = ""
        }
        function onContentYChanged() {
            if (list.movedByUser) {
                root.viewId = list.topId >= 0 ? list.topId : null
                root.point = Qt.point(0, list.contentY - list.originY + list.topMargin)
            }
        }
    }

    component Readout: RowLayout {
        property alias label: labelText.text
        property alias value: valueText.text
        property alias valueColor: valueText.color
        spacing: 6
        Text { textFormat: Text.PlainText; id: labelText; font: Theme.subheadline; color: Theme.textPrimary }
        Text { textFormat: Text.PlainText; id: valueText; font: Theme.font(Theme.subheadline.pixelSize, Font.Bold) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        MaterialSurface {
            Layout.fillWidth: true
            material: "regular"
            implicitHeight: readouts.implicitHeight + 24
            ColumnLayout {
                id: readouts
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Readout { objectName: "viewIdReadout"; label: "viewID(Int):"; value: root.viewId === null ? "nil" : String(root.viewId); valueColor: "#2f6bff" }
                Readout {
                    label: "point:"
                    value: root.point === null ? "nil" : "(" + Math.trunc(root.point.x) + ", " + Math.trunc(root.point.y) + ")"
                    valueColor: root.point === null ? Theme.textSecondary : Theme.success
                }
                Readout { objectName: "edgeReadout"; label: "edge:"; value: root.edge.length > 0 ? root.edge : "nil"; valueColor: Theme.warning }
                Readout {
                    label: "isPositionedByUser:"
                    value: root.positionedByUser ? qsTr("true") : qsTr("false")
                    valueColor: root.positionedByUser ? Theme.success : Theme.textSecondary
                }
            }
        }

        PositionedList {
            id: list
            Layout.fillWidth: true
            Layout.fillHeight: true
            NumberAnimation on contentY { id: scroller; running: false; duration: 300; easing.type: Easing.InOutQuad }
        }

        MaterialSurface {
            Layout.fillWidth: true
            material: "regular"
            implicitHeight: buttons.implicitHeight + 24
            RowLayout {
                id: buttons
                anchors.centerIn: parent
                spacing: 16
                DialogButton { objectName: "scrollTop"; text: "Scroll to Top"; prominent: true; onClicked: root.scrollTo("top") }
                DialogButton { objectName: "scrollFive"; text: "Scroll to #5"; prominent: true; onClicked: root.scrollTo(5) }
                DialogButton { objectName: "scrollBottom"; text: "Scroll to Bottom"; prominent: true; onClicked: root.scrollTo("bottom") }
            }
        }
    }
}
