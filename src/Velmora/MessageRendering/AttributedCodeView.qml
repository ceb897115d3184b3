import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Velmora.Theme
import Velmora.MessageRendering

// One code block: a header with its language and a copy button over the code,
// which does not wrap but scrolls sideways, in a softly tinted rounded box.
// The box starts at the block's list indent.
Item {
    id: root

    property var styledText
    property string code
    property string language
    property real leadingIndent: 0
    property int fontSize: 14

    implicitWidth: box.x + codeEdit.implicitWidth + 20
    implicitHeight: box.height

    Rectangle {
        id: box
        objectName: "codeBox"
        x: root.leadingIndent
        width: Math.max(0, root.width - root.leadingIndent)
        height: 40 + scroller.height + (scrollBar.visible ? scrollBar.height + 4 : 0) + 10
        radius: 10
        color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)

        Item {
            id: header
            width: parent.width
            height: 30
            y: 4

            Text {
                objectName: "codeLanguage"
                anchors.left: parent.left
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.language
                font.family: Theme.monoFontFamily
                font.pixelSize: Math.max(8, root.fontSize - 2)
                font.weight: Font.DemiBold
                color: Theme.textSecondary
            }

            Item {
                id: copyButton
                objectName: "copyButton"
                property bool copied: false
                anchors.right: parent.right
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 30
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Copy code")

                SymbolImage {
                    id: copyIcon
                    anchors.centerIn: parent
                    name: copyButton.copied ? "checkmark" : "doc.on.clipboard"
                    size: Math.max(12, root.fontSize - 1)
                    color: copyArea.containsMouse ? Theme.textPrimary : Theme.textSecondary
                    transformOrigin: Item.Bottom
                }
                SequentialAnimation {
                    id: bounce
                    NumberAnimation { target: copyIcon; property: "scale"; to: 0.8; duration: 70 }
                    NumberAnimation { target: copyIcon; property: "scale"; to: 1.0; duration: 160; easing.type: Easing.OutBack }
                }
                Timer {
                    id: copiedTimer
                    interval: 1500
                    onTriggered: copyButton.copied = false
                }
                MouseArea {
                    id: copyArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: {
                        MessageText.copy(root.code)
                        copyButton.copied = true
                        copiedTimer.restart()
                        bounce.restart()
                    }
                }
            }
        }

        HorizontalScrollArea {
            id: scroller
            objectName: "codeScroller"
            x: 10
            y: 40
            width: parent.width - 20
            height: codeEdit.implicitHeight
            contentWidth: codeEdit.implicitWidth

            TextEdit {
                id: codeEdit
                objectName: "codeText"
                x: -scroller.contentX
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.NoWrap
                color: Theme.textPrimary
                selectionColor: Theme.selection
                selectedTextColor: Theme.textPrimary

                StyledTextBinder {
                    document: codeEdit.textDocument
                    text: root.styledText
                    textColor: Theme.textPrimary
                    labelColor: Theme.textPrimary
                    linkColor: Theme.link
                    secondaryColor: Theme.textSecondary
                    dark: Theme.dark
                    devicePixelRatio: Screen.devicePixelRatio
                    fontFamily: Theme.fontFamily
                    monoFontFamily: Theme.monoFontFamily
                }
            }
        }

        ScrollBar {
            id: scrollBar
            x: 10
            y: scroller.y + scroller.height + 2
            width: scroller.width
            orientation: Qt.Horizontal
            visible: scroller.contentWidth > scroller.width
            size: scroller.width / Math.max(1, scroller.contentWidth)
            position: scroller.contentX / Math.max(1, scroller.contentWidth)
            onPositionChanged: if (pressed) scroller.contentX = position * scroller.contentWidth
        }
    }
}
