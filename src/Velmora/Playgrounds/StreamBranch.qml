import QtQuick
import Velmora.Theme
import Velmora.Playgrounds

// One branch of a stream playground's content: two lines, and a reader of its
// own from the moment it is shown until it goes.
Column {
    id: root

    required property StreamPlayground playground
    property string first
    property string second
    property int reader: -1

    spacing: 8
    Component.onCompleted: reader = playground.attach()
    Component.onDestruction: playground.detach(reader)

    Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: root.first; font: Theme.title3; color: Theme.textPrimary }
    Text { textFormat: Text.PlainText; anchors.horizontalCenter: parent.horizontalCenter; text: root.second; font: Theme.body; color: Theme.textSecondary }
}
