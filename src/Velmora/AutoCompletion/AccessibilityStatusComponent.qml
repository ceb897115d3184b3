import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.AutoCompletion

// The permission row of pages whose feature reads or types into other
// applications: "granted" with a check mark, or the request text and the
// button that switches accessibility on. Its host binds isPermissionGranted.
Rectangle {
    id: root

    property string label: qsTr("Accessibility permission is required")
    property alias isPermissionGranted: status.granted
    readonly property AccessibilityStatus status: status

    AccessibilityStatus { id: status }

    Layout.fillWidth: true
    implicitWidth: 420
    implicitHeight: (status.granted ? grantedRow.implicitHeight : requestColumn.implicitHeight) + 24
    radius: 8
    color: Theme.primaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    onVisibleChanged: if (visible) status.refresh()

    RowLayout {
        id: grantedRow
        objectName: "accessibilityGranted"
        visible: status.granted
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 5
        SymbolImage { name: "checkmark.circle.fill"; size: 17; color: Theme.success }
        Text {
            text: qsTr("Accessibility permission granted")
            font: Theme.body
            color: Theme.textPrimary
        }
    }

    ColumnLayout {
        id: requestColumn
        objectName: "accessibilityRequest"
        visible: !status.granted
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Text {
            Layout.fillWidth: true
            text: root.label
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textPrimary
            wrapMode: Text.WordWrap
        }
        LinearButton {
            objectName: "accessibilityContinue"
            text: qsTr("Continue")
            Accessible.name: qsTr("Continue")
            onClicked: status.request()
        }
    }
}
