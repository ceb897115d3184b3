import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// The alert of a control of the bar: a title (shown as it is), an optional
// message, one button that closes it; centred over the window and modal.
Popup {
    id: root

    property string title
    property string message
    property string buttonText: qsTr("OK")
    // Bound instead of visible: open() and close() would break a binding.
    property bool shown: false
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(340, parent ? parent.width - 48 : 340)
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    background: Rectangle {
        radius: 12
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }
    contentItem: ColumnLayout {
        spacing: 14
        Text {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.headline
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            visible: root.message.length > 0
            text: root.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.body
            color: Theme.textSecondary
        }
        Button {
            objectName: "alertButton"
            Layout.fillWidth: true
            text: root.buttonText
            onClicked: root.close()
        }
    }
}
