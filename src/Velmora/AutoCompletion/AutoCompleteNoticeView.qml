import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets

// What the small window at the caret of another application's field says
// when an answer could not go there: the answer itself, in full, with Copy
// (it could not be written into the field), or only a message (the
// application does not share its text, so no command can be read from it).
Rectangle {
    id: root

    property string message
    // The answer that could not be written; empty for a message alone.
    property string answer
    property bool copied: false

    signal copyRequested()
    signal closeRequested()

    implicitWidth: 340
    implicitHeight: content.implicitHeight + 24
    radius: 10
    color: Theme.windowBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    ColumnLayout {
        id: content
        x: 12
        y: 12
        width: root.width - 24
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            SymbolImage {
                Layout.alignment: Qt.AlignTop
                name: "info.circle.fill"
                size: 16
                color: Theme.warning
            }
            Text {
                objectName: "noticeMessage"
                Layout.preferredWidth: root.implicitWidth - 24 - 24
                text: root.message
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.body
                color: Theme.textPrimary
            }
        }

        Rectangle {
            visible: root.answer.length > 0
            Layout.preferredWidth: root.implicitWidth - 24
            Layout.preferredHeight: Math.min(answerView.implicitHeight, 160) + 16
            radius: 8
            color: Theme.secondaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor

            Flickable {
                id: answerScroll
                anchors.fill: parent
                anchors.margins: 8
                clip: true
                contentWidth: width
                contentHeight: answerView.implicitHeight
                boundsBehavior: Flickable.StopAtBounds

                TextEdit {
                    id: answerView
                    objectName: "noticeAnswer"
                    // The box's inner width, fixed: the text's height follows from it.
                    width: root.implicitWidth - 24 - 16
                    text: root.answer
                    textFormat: TextEdit.PlainText
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    font: Theme.body
                    color: Theme.textPrimary
                    selectionColor: Theme.accentColor
                }
            }
        }

        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            DialogButton {
                objectName: "copyButton"
                visible: root.answer.length > 0
                text: root.copied ? qsTr("Copied") : qsTr("Copy")
                onClicked: {
                    root.copyRequested()
                    root.copied = true
                }
            }
            DialogButton {
                objectName: "closeButton"
                prominent: true
                text: qsTr("Close")
                onClicked: root.closeRequested()
            }
        }
    }
}
