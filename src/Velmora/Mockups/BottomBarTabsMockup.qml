import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// A tab view of five tabs as a study, the last one the search tab at the
// trailing end: Chat (an empty scrolling area over the chats background),
// Agent, Translate, Imagen and Search (a text each).
Rectangle {
    id: root

    property int current: 0

    implicitWidth: 500
    implicitHeight: 500
    color: Theme.chatsBackground

    StackLayout {
        anchors.top: parent.top
        anchors.bottom: bar.top
        width: parent.width
        currentIndex: root.current
        Flickable {
            contentHeight: 600
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        }
        Repeater {
            model: ["Agent", "Translate", "Imagen", "Search"]
            Item {
                required property string modelData
                Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: parent.modelData; font: Theme.body; color: Theme.textPrimary }
            }
        }
    }

    // The tab bar: four tabs together, the search tab apart at the end.
    MaterialSurface {
        id: bar
        material: "bar"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 56
        Rectangle { width: parent.width; height: 1; color: Theme.separator }
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 4
            Repeater {
                model: [["Chat", "bubble.left"], ["Agent", "cpu"], ["Translate", "globe"], ["Imagen", "paintbrush"]]
                TabButtonMock {
                    required property var modelData
                    required property int index
                    title: modelData[0]
                    symbol: modelData[1]
                    selected: root.current === index
                    onClicked: root.current = index
                }
            }
            Item { Layout.fillWidth: true }
            TabButtonMock {
                title: "Search"
                symbol: "paintbrush"
                selected: root.current === 4
                onClicked: root.current = 4
            }
        }
    }

    component TabButtonMock: AbstractButton {
        id: tab
        property string title
        property string symbol
        property bool selected: false
        implicitWidth: 72
        implicitHeight: 44
        contentItem: Column {
            spacing: 2
            SymbolImage {
                anchors.horizontalCenter: parent.horizontalCenter
                name: tab.symbol
                size: 20
                color: tab.selected ? Theme.accentColor : Theme.textSecondary
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: tab.title
                textFormat: Text.PlainText
                font: Theme.caption2
                color: tab.selected ? Theme.accentColor : Theme.textSecondary
            }
        }
    }
}
