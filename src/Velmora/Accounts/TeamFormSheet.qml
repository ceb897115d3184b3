import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// The frame of the dashboard's small forms: a modal card with a title and
// a close button above the form's sections. Closing it any way reports
// dismissed.
Popup {
    id: root

    property string title
    // Bind this instead of visible.
    property bool shown: false
    default property alias sections: body.data
    signal dismissed()

    onShownChanged: shown ? open() : close()
    Component.onCompleted: if (shown) open()
    onClosed: dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    width: Math.min(420, parent ? parent.width - 48 : 420)
    closePolicy: Popup.CloseOnEscape
    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }
    SheetFocus { popup: root; name: root.title }
    background: Rectangle {
        radius: 14
        color: Theme.windowBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: ColumnLayout {
        spacing: 0
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            Text {
                anchors.centerIn: parent
                text: root.title
                textFormat: Text.PlainText
                font: Theme.font(15, Font.DemiBold)
                color: Theme.textPrimary
            }
            DismissSheetButton {
                objectName: "teamSheetClose"
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                scale: 0.8
                onClicked: root.close()
            }
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.leftMargin: 20
            Layout.rightMargin: 20
            Layout.bottomMargin: 20
            spacing: 16
        }
    }

    // One titled group of the form.
    component Section: ColumnLayout {
        property string header
        default property alias content: holder.data
        Layout.fillWidth: true
        spacing: 6
        Text {
            text: parent.header
            textFormat: Text.PlainText
            font: Theme.font(Theme.footnote.pixelSize, Font.DemiBold)
            color: Theme.textSecondary
            Layout.leftMargin: 2
        }
        ColumnLayout {
            id: holder
            Layout.fillWidth: true
        }
    }
}
