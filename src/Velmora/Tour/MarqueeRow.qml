import QtQuick

// A row of labels shown twice in a row, stringPadding apart, shifted left by
// `offset`: as it grows the row slides, and one copy's width (and its gap)
// later it is back where it began, so the slide loops without a jump.
Item {
    id: root

    property var texts: []
    property real stringPadding: 10
    property int offset: 0
    // The distance after which the row looks as it did at 0.
    readonly property real loopWidth: first.width + stringPadding

    implicitHeight: row.implicitHeight
    implicitWidth: row.implicitWidth

    Row {
        id: row
        x: root.loopWidth > 0 ? -(root.offset % root.loopWidth) : -root.offset
        spacing: root.stringPadding
        RowView { id: first; texts: root.texts; stringPadding: root.stringPadding }
        RowView { texts: root.texts; stringPadding: root.stringPadding }
    }
}
