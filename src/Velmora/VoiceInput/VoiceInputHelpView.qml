import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets

// The text of the voice-input help: one card per thing dictation needs, the
// one asked for outlined.
Rectangle {
    id: root

    property string section: "accessibility"
    signal closeRequested()

    implicitWidth: 480
    implicitHeight: column.implicitHeight + 36 + footer.height
    color: Theme.windowBackground

    component HelpCard: Rectangle {
        id: card
        property string symbol
        property string title
        property string body
        // The card of the thing the user was sent here for stands out.
        property bool asked: false
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 24
        radius: 8
        color: Theme.primaryBackground
        border.width: asked ? 1.5 : 1
        border.color: asked ? Theme.accentColor : Theme.controlBorderColor
        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            RowLayout {
                spacing: 6
                SymbolImage { name: card.symbol; size: 16; color: Theme.accentColor }
                Text { textFormat: Text.PlainText; text: card.title; font: Theme.headline; color: Theme.textPrimary }
            }
            Text {
                Layout.fillWidth: true
                text: card.body
                textFormat: Text.StyledText
                font: Theme.body
                color: Theme.textSecondary
                wrapMode: Text.WordWrap
                lineHeight: 1.15
            }
        }
    }

    // The cards scroll; Close stays at the bottom, in sight at any window size.
    Flickable {
        id: flick
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        contentHeight: column.implicitHeight + 36
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: root.width - 48
            spacing: 12

            Text {
                text: qsTr("Voice Input Help")
                font: Theme.title3
                color: Theme.textPrimary
            }

            HelpCard {
                objectName: "accessibilityHelp"
                asked: root.section === "accessibility"
                symbol: "accessibility"
                title: qsTr("Accessibility")
                body: qsTr("Velmora writes the dictated text into the field you are typing in through the desktop's accessibility bus. Press <b>Continue</b> on the Voice Input page to switch the bus on, or switch on any assistive feature in your desktop's accessibility settings. Applications started afterwards can be written into; restart an editor that was already open.")
            }
            HelpCard {
                objectName: "microphoneHelp"
                asked: root.section === "microphone"
                symbol: "mic"
                title: qsTr("Microphone")
                body: qsTr("Dictation records from the default audio input. Connect or switch on a microphone, choose it as the input device in your desktop's sound settings, and check that it is not muted. The Voice Input page looks again whenever you come back to Velmora.")
            }
            HelpCard {
                objectName: "shortcutHelp"
                symbol: "keyboard"
                title: qsTr("Shortcut")
                body: qsTr("On an X11 desktop a right-hand modifier key alone works as the shortcut. On Wayland choose a custom combination, which the desktop binds for Velmora, or bind the command <b>velmora dictate</b> to a key in your desktop's keyboard settings.")
            }
        }
    }

    Item {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: closeButton.implicitHeight + 36

        DialogButton {
            id: closeButton
            objectName: "closeHelpButton"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Close")
            prominent: true
            onClicked: root.closeRequested()
        }
    }
}
