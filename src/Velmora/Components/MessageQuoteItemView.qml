import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// One cited source as a card: "N. title" over its address, each on one line,
// with a bar down the leading side; at most 200 wide. A click opens the
// address in the browser, but only a web address (http or https): anything
// else does nothing.
T.Button {
    id: card

    // {num, url, title}
    property var item: ({})
    readonly property string titleLine: Citations.titleLine(item.num || 0, item.title || "")

    leftPadding: 8
    rightPadding: 8
    topPadding: 4
    bottomPadding: 4
    implicitWidth: Math.min(200, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    Accessible.name: qsTr("Message quote link")
    onClicked: Citations.open(card.item.url || "")

    HoverHandler { cursorShape: Qt.PointingHandCursor }

    contentItem: Column {
        Text {
            width: Math.min(implicitWidth, 200 - 16)
            text: card.titleLine
            font: Theme.callout
            color: Theme.textPrimary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            width: Math.min(implicitWidth, 200 - 16)
            text: card.item.url || ""
            font: Theme.footnote
            color: Theme.textSecondary
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    background: Rectangle {
        radius: 4
        color: card.down ? Theme.tertiaryBGColor : Theme.secondaryBackground
        clip: true
        Rectangle {
            width: 2
            height: parent.height
            color: Theme.textTertiary
        }
    }
}
