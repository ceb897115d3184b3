import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import MorphMenu

// The back row at the top of a submenu: the label that opened it (semibold)
// and a chevron; a click closes this level only. Shows nothing in a menu
// without a parent label or outside any menu.
ColumnLayout {
    id: root

    readonly property bool shown: MenuEnvironment.menuDepth > 0 && MenuEnvironment.parentMenuLabel !== null

    visible: shown
    spacing: 0
    Layout.fillWidth: true

    T.AbstractButton {
        id: back
        objectName: "menuHeaderButton"
        Layout.fillWidth: true
        leftPadding: 10
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        font: Qt.font({ pixelSize: MorphMenuStyle.font.pixelSize, weight: Font.DemiBold })
        implicitWidth: headerRow.implicitWidth + leftPadding + rightPadding
        implicitHeight: headerRow.implicitHeight + topPadding + bottomPadding
        onClicked: MenuEnvironment.dismissMenu()
        contentItem: RowLayout {
            id: headerRow
            spacing: 6
            Loader {
                sourceComponent: MenuEnvironment.parentMenuLabel
                Layout.alignment: Qt.AlignVCenter
            }
            Item { Layout.fillWidth: true }
            Chevron { down: true; color: MorphMenuStyle.text; Layout.alignment: Qt.AlignVCenter }
        }
        background: MenuHoverable { }
    }
    Rectangle {
        Layout.fillWidth: true
        Layout.topMargin: 4
        Layout.bottomMargin: 4
        implicitHeight: 1
        color: MorphMenuStyle.divider
    }
}
