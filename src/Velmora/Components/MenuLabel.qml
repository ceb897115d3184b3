import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// A full-width menu label: text at the leading edge, a bold chevron in
// textPrimary at the trailing edge, padded 12 / 8 / 8 in the control outline.
ControlOutline {
    id: root

    property string text

    implicitWidth: row.implicitWidth + 12 + 8
    implicitHeight: row.implicitHeight + 16

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        Text {
            text: root.text
            textFormat: Text.PlainText
            font: Theme.body
            color: Theme.textPrimary
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        SymbolImage { name: "chevron.down"; size: 8; color: Theme.textPrimary; Layout.alignment: Qt.AlignVCenter }
    }
}
