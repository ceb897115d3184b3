import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme

// The one row of the kit's menus: an optional leading symbol (or a model's
// icon), a title and an
// optional second line, a checkmark symbol at the trailing edge while the row
// is the chosen one (selected, or a checkable row that is checked), a light
// chevron on a submenu's row. A destructive row (its action's destructive
// flag, or destructive) is red; a header row (header true) is a small caption
// that does nothing. Used as KitMenu's delegate and placed directly.
MenuItem {
    id: row

    property string symbol
    // Keeps the symbol's room empty, so a row without one lines up with rows that have one.
    property bool reserveSymbol: false
    // The key sequence that triggers the row, shown at its trailing edge.
    property string shortcutText
    // A model id: the row leads with that model's icon.
    property string modelIcon
    property color symbolColor: textColor
    property string subtitle
    property bool selected: false
    property string mark: "checkmark"
    property bool header: false
    // A thin line between groups instead of a row (for menus built from a list).
    property bool separator: false
    property bool destructive: action !== null && action.destructive === true
    readonly property string shownSymbol: subMenu !== null && subMenu.symbol !== undefined && subMenu.symbol.length > 0
                                          ? subMenu.symbol : symbol
    readonly property bool marked: selected || (checkable && checked) || (subMenu !== null && subMenu.marked === true)
    readonly property color textColor: !enabled && !header ? Theme.textTertiary
                                       : destructive ? Theme.destructive : Theme.textPrimary

    enabled: !header && !separator
    // A chosen row closes its menu and the menus above it. The menu does
    // that itself once the row's handlers are done, but not when a handler
    // made the menu's rows again (a submenu of values whose rows follow the
    // choice): the row has left its menu by then, so the menu it was in is
    // asked afterwards.
    property Menu ownerMenu: null
    onMenuChanged: if (menu !== null) ownerMenu = menu
    onTriggered: if (subMenu === null && ownerMenu !== null) Qt.callLater(ownerMenu.dismiss)
    // What assistive technologies read: the submenu's own label when it has one.
    readonly property string accessibleText: subMenu !== null && subMenu.accessibleName !== undefined
                                             && subMenu.accessibleName.length > 0 ? subMenu.accessibleName : text
    Accessible.name: accessibleText
    readonly property real focusRingRadius: 5
    implicitWidth: Math.max(160, leftPadding + rightPadding + content.implicitWidth)
    implicitHeight: separator ? 9 : header ? 24 : (subtitle.length > 0 ? 40 : 28)
    leftPadding: 10
    rightPadding: 10
    indicator: null
    arrow: SymbolImage {
        x: row.width - width - 10
        y: (row.height - height) / 2
        visible: row.subMenu !== null
        name: "chevron.right"
        size: 9
        color: Theme.textSecondary
    }

    contentItem: RowLayout {
        id: content
        visible: !row.separator
        spacing: 8
        ModelIconView {
            visible: row.modelIcon.length > 0 && !row.header
            model: row.modelIcon
            Layout.preferredWidth: 16
            Layout.preferredHeight: 16
            Layout.alignment: Qt.AlignVCenter
        }
        SymbolImage {
            visible: (row.shownSymbol.length > 0 || row.reserveSymbol) && !row.header
            name: row.shownSymbol
            size: 14
            color: row.symbolColor
            Layout.alignment: Qt.AlignVCenter
        }
        ColumnLayout {
            visible: !row.header
            spacing: 0
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Text {
                objectName: "menuItemTitle"
                text: row.text
                textFormat: Text.PlainText
                font: Theme.body
                color: row.textColor
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Text {
                visible: row.subtitle.length > 0
                text: row.subtitle
                textFormat: Text.PlainText
                font: Theme.caption
                color: Theme.textSecondary
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
        }
        Text {
            visible: row.header
            text: row.text
            textFormat: Text.PlainText
            font: Theme.caption
            color: Theme.textSecondary
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
        }
        Text {
            visible: row.shortcutText.length > 0 && !row.header
            text: row.shortcutText
            textFormat: Text.PlainText
            font: Theme.callout
            color: Theme.textTertiary
            Layout.leftMargin: 16
            Layout.alignment: Qt.AlignVCenter
        }
        SymbolImage {
            objectName: "menuItemMark"
            visible: row.marked && !row.header
            name: row.mark
            size: 12
            color: Theme.accentColor
            Layout.alignment: Qt.AlignVCenter
        }
        // Room for the submenu's chevron.
        Item {
            visible: row.subMenu !== null
            implicitWidth: 12
        }
    }
    background: Rectangle {
        radius: 5
        // The row the keyboard or the pointer is on, while its menu has the keyboard.
        color: ((row.highlighted && (!row.menu || row.menu.activeFocus)) || row.activeFocus) && !row.header && !row.separator
               ? Theme.fillTertiary : "transparent"
        Rectangle {
            visible: row.separator
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: Theme.separator
        }
    }
}
