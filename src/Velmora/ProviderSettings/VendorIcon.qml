import QtQuick
import Velmora.Theme
import Velmora.ProviderSettings
import Velmora.Components

// A vendor's icon in a 24 by 24 box: its logo when the application has one,
// else its symbol. Symbols of one letter or digit in a circle or a square
// ("g.circle", "9.square") are drawn as that glyph in its outline.
Item {
    id: root

    property string logo
    property string symbol
    property color color: Theme.textSecondary

    readonly property string logoSource: logo.length > 0 ? ModelBadges.imageSource(logo) : ""
    readonly property var glyph: /^([a-z0-9])\.(circle|square)$/.exec(symbol)

    implicitWidth: 24
    implicitHeight: 24

    Image {
        anchors.fill: parent
        visible: root.logoSource.length > 0
        source: root.logoSource
        sourceSize: Qt.size(width * 2, height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }

    Rectangle {
        anchors.centerIn: parent
        visible: root.logoSource.length === 0 && root.glyph !== null
        width: 17
        height: 17
        radius: root.glyph && root.glyph[2] === "circle" ? width / 2 : 4
        color: "transparent"
        border.width: 1.4
        border.color: root.color
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -0.5
            text: root.glyph ? root.glyph[1].toUpperCase() : ""
            textFormat: Text.PlainText
            font: Theme.font(10, Font.DemiBold)
            color: root.color
        }
    }

    SymbolImage {
        anchors.centerIn: parent
        visible: root.logoSource.length === 0 && root.glyph === null
        name: root.symbol
        size: 18
        color: root.color
    }
}
