import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The sources a reply cites: the heading "Search results" over one card per
// source in a row that scrolls sideways.
ColumnLayout {
    id: root

    // [{num, url, title}], shown in this order.
    property var quotes: []

    spacing: 6

    Text {
        Layout.fillWidth: true
        text: qsTr("Search results")
        font: Theme.subheadline
        color: Theme.textSecondary
    }

    ListView {
        objectName: "quoteList"
        Layout.fillWidth: true
        implicitWidth: 480
        implicitHeight: probe.implicitHeight
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: root.quotes
        delegate: MessageQuoteItemView {
            required property var modelData
            item: modelData
        }

        // Gives the row the height of a card, whatever the cards' contents.
        MessageQuoteItemView { id: probe; visible: false; parent: null; item: ({num: 1, url: "x", title: "x"}) }
    }
}
