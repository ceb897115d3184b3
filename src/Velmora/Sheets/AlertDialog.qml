import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// The application's alert: a title, an optional message and a row of buttons
// (the last one is the default), centred over its window and modal.
// buttons: [{text, role: "cancel" | "destructive" | "default", action}]
Popup {
    id: root

    property string title
    property string message
    property var buttons: [{ text: qsTr("OK"), role: "cancel" }]
    // Bind this instead of visible: open() and close() would break a binding.
    property bool shown: false
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    signal buttonClicked(int index)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(360, parent ? parent.width - 48 : 360)
    closePolicy: Popup.CloseOnEscape

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }

    // Read as a dialog named by its title, its message as its text; the
    // default button has the focus, Escape answers as Cancel.
    SheetFocus { popup: root; name: root.title; description: root.message }

    background: Rectangle {
        radius: 12
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                objectName: "alertTitle"
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                visible: text.length > 0
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.headline
                color: Theme.textPrimary
            }
            Label {
                Layout.fillWidth: true
                text: root.message
                textFormat: Text.PlainText
                visible: text.length > 0
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                font: Theme.callout
                color: Theme.textSecondary
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.buttons
                delegate: DialogButton {
                    required property var modelData
                    required property int index
                    objectName: "alertButton" + index
                    Layout.fillWidth: true
                    text: modelData.text
                    focus: index === root.buttons.length - 1
                    destructive: modelData.role === "destructive"
                    prominent: index === root.buttons.length - 1 && modelData.role !== "cancel"
                    onClicked: {
                        // The action first: closing reports a dismissal to whoever listens.
                        // The action may rebuild this button, so nothing of it is used after.
                        const dialog = root
                        const clicked = index
                        const action = modelData.action
                        if (action)
                            action()
                        dialog.buttonClicked(clicked)
                        dialog.close()
                    }
                }
            }
        }
    }
}
