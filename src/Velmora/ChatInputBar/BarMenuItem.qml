import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A row of the bar's pop-up menus: an optional leading symbol, a title and
// an optional second line, an optional checkmark; a header row (header true)
// is a small caption that does nothing.
MenuItem {
    id: row

    property string symbol
    property color symbolColor: Theme.textPrimary
    property string subtitle
    property bool selected: false
    property string mark: "checkmark"
    property bool header: false

    enabled: !header
    implicitHeight: header ? 24 : (subtitle.length > 0 ? 40 : 28)
    leftPadding: 10
    rightPadding: 10
    arrow: null
    indicator: null

    contentItem: Row {
        spacing: 8
        SymbolImage {
            visible: row.symbol.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: row.symbol
            size: 13
            color: row.symbolColor
        }
        MenuLabel {
            visible: !row.header
            anchors.verticalCenter: parent.verticalCenter
            title: row.text
            subTitle: row.subtitle
            selected: row.selected
            mark: row.mark
        }
        Text {
            visible: row.header
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            font: Theme.caption
            color: Theme.textSecondary
        }
    }
    background: Rectangle {
        radius: 5
        color: row.highlighted && !row.header ? Theme.fillTertiary : "transparent"
    }
}
