import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// A text the user must be able to keep, in a modal card: a title, a message,
// the text itself (selectable, with Copy) and one button that closes it.
// Used for an invitation link and for a new administrator token that could
// not be stored.
Popup {
    id: root

    property string title
    property string message
    property string text
    property string buttonText: qsTr("Done")
    // Bind this instead of visible.
    property bool shown: false
    signal dismissed()

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 20
    width: Math.min(440, parent ? parent.width - 48 : 440)
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    SheetFocus { popup: root; name: root.title; description: root.message }
    background: Rectangle {
        radius: 12
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 14
        Label {
            objectName: "tokenSheetTitle"
            Layout.fillWidth: true
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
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
            font: Theme.callout
            color: Theme.textSecondary
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: body.implicitHeight + 20
            radius: 8
            color: Theme.bubbleBackground
            SelectableText {
                id: body
                objectName: "tokenSheetText"
                anchors.fill: parent
                anchors.margins: 10
                text: root.text
                color: Theme.textPrimary
            }
        }
        RowLayout {
            Layout.fillWidth: true
            CopyOrShare {
                objectName: "tokenSheetCopy"
                onCopyRequested: {
                    body.selectAll()
                    body.copy()
                    body.deselect()
                }
            }
            Item { Layout.fillWidth: true }
            DialogButton {
                objectName: "tokenSheetDone"
                text: root.buttonText
                prominent: true
                onClicked: root.close()
            }
        }
    }
}
