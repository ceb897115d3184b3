import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// The cited sources under a reply: six cards in a row that scrolls sideways.
Rectangle {
    implicitWidth: 640
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        width: 576
        spacing: 28

        MessageQuoteView {
            Layout.fillWidth: true
            quotes: [1, 2, 3, 4, 5, 6].map(n => ({ num: n, title: "Bagel Recipe Ingredients",
                                                  url: "https://www.example.com/recipes/bagels/classic-new-york-style" }))
        }
        MessageQuoteView {
            Layout.fillWidth: true
            quotes: [
                { num: 1, title: ":Linux desktop notifications", url: "https://specifications.freedesktop.org/notification-spec/latest/" },
                { num: 3, title: "Qt Quick scene graph", url: "https://doc.qt.io/qt-6/qtquick-visualcanvas-scenegraph.html" }
            ]
        }
    }
}
