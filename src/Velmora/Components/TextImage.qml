import QtQuick
import Velmora.Theme

// A short text drawn in an area exactly as large as the text set in the UI
// font of `fontSize` (its advance width by the font's height): no margin,
// transparent where no glyph is drawn.
Item {
    id: root

    property string text
    property real fontSize: 14
    property color color: Theme.textPrimary
    readonly property font textFont: Theme.font(fontSize)

    implicitWidth: measure.advanceWidth
    implicitHeight: fm.height

    TextMetrics { id: measure; font: root.textFont; text: root.text }
    FontMetrics { id: fm; font: root.textFont }

    Text {
        anchors.fill: parent
        text: root.text
        font: root.textFont
        color: root.color
        textFormat: Text.PlainText
    }
}
