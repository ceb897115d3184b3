import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.AutoCompletion

// A main button and a menu beside it, in one outlined capsule: the translate
// and prompt buttons of the result window. While its own generation runs the
// main button shows a stop symbol and stops it; while another runs it is
// disabled. The menu always stays usable.
Item {
    id: root

    property string text
    property string menuLabel
    property real mainWidth: -1
    property bool selfGenerating: false
    property bool otherGenerating: false
    property alias menu: menuHolder.data
    signal start()
    signal stop()
    signal openMenu(Item anchor)

    implicitWidth: row.implicitWidth + 12
    implicitHeight: 26

    AutoCompletionStrokeBackground {
        anchors.fill: parent
        isPressed: main.pressed
    }

    RowLayout {
        id: row
        anchors.centerIn: parent
        spacing: 5
        AutoCompletionTextButton {
            id: main
            objectName: "mainButton"
            outlined: false
            Layout.preferredWidth: root.mainWidth > 0 ? root.mainWidth : implicitWidth
            text: root.text
            symbol: root.selfGenerating ? "stop.circle" : ""
            enabled: !root.otherGenerating
            onClicked: root.selfGenerating ? root.stop() : root.start()
        }
        Rectangle {
            implicitWidth: 1
            implicitHeight: 16
            color: Theme.separator
        }
        AbstractButton {
            id: menuButton
            objectName: "menuButton"
            Accessible.name: root.menuLabel.length > 0 ? root.menuLabel : qsTr("%1 Options").arg(root.text)
            focusPolicy: Qt.TabFocus
            implicitWidth: menuRow.implicitWidth
            implicitHeight: 20
            onClicked: root.openMenu(menuButton)
            contentItem: RowLayout {
                id: menuRow
                spacing: 5
                Text {
                    visible: root.menuLabel.length > 0
                    text: root.menuLabel
                    textFormat: Text.PlainText
                    font: Theme.callout
                    color: Theme.textSecondary
                }
                SymbolImage {
                    name: "chevron.up.chevron.down"
                    size: 10
                    color: Theme.textSecondary
                }
            }
        }
    }
    Item { id: menuHolder }
}
