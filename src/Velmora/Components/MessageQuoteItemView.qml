import QtQuick
import QtQuick.Shapes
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
    // Read as a link to its source: its number and title, then its address.
    Accessible.role: Accessible.Link
    Accessible.name: titleLine
    Accessible.description: item.url || ""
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
        // The leading bar, cut by the card's rounded corners as the card
        // clips it: the strip x 0..2 of the rounded rectangle.
        Shape {
            id: bar
            objectName: "quoteBar"
            anchors.fill: parent
            antialiasing: true
            readonly property real r: 4
            // Where the corner's arc meets x = 2.
            readonly property real cut: r - Math.sqrt(r * r - (r - 2) * (r - 2))
            ShapePath {
                strokeWidth: -1
                fillColor: Theme.textTertiary
                startX: 2; startY: bar.cut
                PathLine { x: 2; y: card.height - bar.cut }
                PathArc { x: 0; y: card.height - 4; radiusX: 4; radiusY: 4 }
                PathLine { x: 0; y: 4 }
                PathArc { x: 2; y: bar.cut; radiusX: 4; radiusY: 4 }
            }
        }
    }
}
