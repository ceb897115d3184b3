import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// An alert of the chat: a title, an optional message and its buttons (the
// last is the default), modal over the window. Bind `shown`; closed() tells
// when it went away, however that happened.
Popup {
    id: root

    property string title
    property string message
    // [{text, role: "cancel" | "default", action}]
    property var buttons: []
    property bool shown: false

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(380, parent ? parent.width - 48 : 380)
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    background: Rectangle {
        radius: 12
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 16
        Label {
            objectName: "chatAlertTitle"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.title
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.headline
            color: Theme.textPrimary
        }
        Label {
            objectName: "chatAlertMessage"
            Layout.fillWidth: true
            visible: text.length > 0
            text: root.message
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.callout
            color: Theme.textSecondary
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            layoutDirection: Qt.RightToLeft
            Repeater {
                // Right to left: the default button ends up on the right.
                model: root.buttons.slice().reverse()
                delegate: Button {
                    required property var modelData
                    objectName: "chatAlertButton-" + modelData.text
                    text: modelData.text
                    highlighted: modelData.role === "default"
                    font: Theme.callout
                    onClicked: {
                        const action = modelData.action
                        root.close()
                        if (action)
                            action()
                    }
                }
            }
        }
    }
}
