import QtQuick
import Velmora.Components

// A row of the message list where the conversation's context was cut. The
// list makes its rows from this file by URL.
Item {
    id: row

    width: ListView.view.width
    implicitHeight: separator.implicitHeight + 20
    height: implicitHeight

    NewSessionSeparator {
        id: separator
        x: 32
        y: 10
        width: row.ListView.view.width - 64
    }
}
