import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ProviderSettings

// One row of a provider list: the vendor's icon, a title, and a chevron when
// the row opens a page. Hover and press tint the row; the whole row clicks.
AbstractButton {
    id: root

    property string logo
    property string symbol
    property bool showSeparator: false
    property bool chevron: true
    property font titleFont: Theme.body

    implicitHeight: 40
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.name: text

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.margins: 3
            radius: 6
            color: root.down ? Theme.fillTertiary : root.hovered ? Theme.fillQuaternary : "transparent"
        }
        Rectangle {
            visible: root.showSeparator
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 48
            height: 1
            color: Theme.separator
        }
    }

    contentItem: RowLayout {
        spacing: 12
        VendorIcon {
            Layout.leftMargin: 12
            logo: root.logo
            symbol: root.symbol
            color: Theme.textSecondary
        }
        Text {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            font: root.titleFont
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
        SymbolImage {
            visible: root.chevron
            Layout.rightMargin: 12
            name: "chevron.right"
            size: 12
            color: Theme.textTertiary
        }
    }
}
