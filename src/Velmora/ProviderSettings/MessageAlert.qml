import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// The provider pages' alert: a title, an optional message and a row of
// buttons (the last one is the default), modal over its window.
// buttons: [{text, role: "cancel" | "destructive" | "default", action}]
Popup {
    id: root

    property string title
    property string message
    property var buttons: [{ text: qsTr("OK"), role: "default" }]
    // Bind this instead of visible: open() and close() would break a binding.
    property bool shown: false
    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(360, parent ? parent.width - 48 : 360)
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
        Text {
            objectName: "alertTitle"
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            visible: text.length > 0
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.headline
            color: Theme.textPrimary
        }
        Text {
            Layout.fillWidth: true
            text: root.message
            textFormat: Text.PlainText
            visible: text.length > 0
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            font: Theme.body
            color: Theme.textSecondary
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            Repeater {
                model: root.buttons
                delegate: PlainRowButton {
                    required property var modelData
                    required property int index
                    objectName: "alertButton:" + modelData.text
                    text: modelData.text
                    textColor: modelData.role === "destructive" ? Theme.destructive : Theme.accentColor
                    font.weight: index === root.buttons.length - 1 ? Font.DemiBold : Font.Normal
                    // The answer first: closing reads as Cancel to a caller that listens for it.
                    onClicked: {
                        if (modelData.action)
                            modelData.action()
                        root.close()
                    }
                }
            }
        }
    }
}
