import QtQuick
import QtQuick.Controls
import Velmora.Sheets
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Tour

// How to ask Velmora from a key of the desktop: the shortcut's name, a button
// that copies the command to bind (a terminal running `velmora chat` with the
// shortcut's prompt), and three steps: name the shortcut, set the command,
// choose the keys. Cancel says `dismissed`.
Item {
    id: root

    property string title
    property string prompt
    signal dismissed()

    implicitWidth: 560
    implicitHeight: 640

    ShortcutGuide { id: guide; title: root.title; prompt: root.prompt }
    TrackScreen { name: "ShortcutSupportScreen"; screenClass: "ShortcutSupportScreen" }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }

    // The toolbar: Cancel, and the title of the screen.
    Item {
        id: bar
        width: parent.width
        height: 44
        DialogButton {
            objectName: "cancelButton"
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Cancel")
            onClicked: root.dismissed()
        }
        Text {
            anchors.centerIn: parent
            text: qsTr("Add a Desktop Shortcut")
            font: Theme.headline
            color: Theme.textPrimary
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
    }

    Flickable {
        id: scroller
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentWidth: width
        contentHeight: column.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: scroller.width - 32
            spacing: 15

            Text {
                objectName: "shortcutPhrase"
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: column.width
                Layout.topMargin: 15
                Layout.bottomMargin: 15
                text: qsTr("Shortcut “%1”").arg(guide.shortcutName)
                textFormat: Text.PlainText
                font: Theme.font(Theme.largeTitle.pixelSize, Font.Bold)
                color: Theme.textPrimary
                wrapMode: Text.WordWrap
                horizontalAlignment: Text.AlignHCenter
            }

            AbstractButton {
                id: copy
                objectName: "copyCommandButton"
                property bool copied: false
                Accessible.name: copyLabel.text
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: Math.max(240, copyLabel.implicitWidth + 40)
                implicitHeight: 44
                onClicked: {
                    guide.copyCommand()
                    copied = true
                    copiedTimer.restart()
                }
                Timer { id: copiedTimer; interval: 1500; onTriggered: copy.copied = false }
                background: Rectangle {
                    radius: height / 2
                    opacity: copy.pressed ? 0.8 : 1
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: "#2f6bff" }
                        GradientStop { position: 1; color: "#19c6e6" }
                    }
                }
                contentItem: Text {
                    id: copyLabel
                    text: copy.copied ? qsTr("Copied") : qsTr("Copy Command")
                    textFormat: Text.PlainText
                    font: Theme.font(Theme.body.pixelSize, Font.DemiBold)
                    color: "#ffffff"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            // The command itself, to read or to select.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: commandText.implicitHeight + 16
                radius: 8
                color: Theme.secondaryBackground
                border.width: 1
                border.color: Theme.controlBorderColor
                TextEdit {
                    id: commandText
                    objectName: "commandText"
                    x: 10
                    y: 8
                    width: parent.width - 20
                    text: guide.command
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.WrapAnywhere
                    font: Theme.monoFont(Theme.footnote.pixelSize + 1)
                    color: Theme.textPrimary
                    selectionColor: Theme.selection
                }
            }

            Rectangle { Layout.fillWidth: true; Layout.topMargin: 8; Layout.bottomMargin: 8; implicitHeight: 1; color: Theme.separator }

            ColumnLayout {
                id: steps
                Layout.fillWidth: true
                spacing: 30

                RowLayout {
                    spacing: 20
                    Item { implicitWidth: 40; implicitHeight: 1 }
                    Column {
                        spacing: 4
                        Text {
                            id: sectionTitle
                            objectName: "guideTitle"
                            topPadding: 3
                            bottomPadding: 3
                            text: qsTr("Customize the Shortcut")
                            font: Theme.font(Theme.footnote.pixelSize, Font.Bold)
                            color: Theme.textPrimary
                        }
                        Rectangle {
                            width: sectionTitle.width
                            height: 1
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#2f6bff" }
                                GradientStop { position: 1; color: "#19c6e6" }
                            }
                        }
                    }
                }

                Repeater {
                    model: [
                        { symbol: "1.circle.fill", title: qsTr("Name the shortcut"),
                          text: qsTr("In your desktop’s keyboard settings, add a custom shortcut named “<b>%1</b>”.").arg(root.escaped(guide.shortcutName)) },
                        { symbol: "2.circle.fill", title: qsTr("Set the command"),
                          text: qsTr("Paste the copied command. It opens a terminal in which Velmora asks for your question and answers it with your prompt.") },
                        { symbol: "3.circle.fill", title: qsTr("Choose the keys"),
                          text: qsTr("Press the keys that should start it, for example Ctrl+Alt+T.") }
                    ]
                    RowLayout {
                        required property var modelData
                        Layout.fillWidth: true
                        spacing: 20
                        Item {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 40
                            implicitHeight: 30
                            SymbolImage {
                                anchors.centerIn: parent
                                name: modelData.symbol
                                size: Theme.largeTitle.pixelSize
                                color: Theme.accentColor
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 10
                            Text {
                                objectName: "stepTitle"
                                text: modelData.title
                                textFormat: Text.PlainText
                                font: Theme.font(Theme.body.pixelSize, Font.Bold)
                                color: Theme.textPrimary
                            }
                            Text {
                                Layout.fillWidth: true
                                text: modelData.text
                                textFormat: Text.StyledText
                                font: Theme.subheadline
                                color: Theme.textSecondary
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
            }
        }
    }
}
