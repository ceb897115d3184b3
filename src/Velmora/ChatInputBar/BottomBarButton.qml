import QtQuick
import QtQuick.Templates as T
import Velmora.Theme

// A capsule control of the input bar: a symbol and a title, outlined while
// idle and accent-filled while active, at least 26 high. With iconOnly the
// title is left out (the bar does so when its row is short of room). A button
// dims while pressed (outlined 0.3, filled 0.6); a menu button (dimsWhenPressed
// false) does not.
T.AbstractButton {
    id: root

    property string symbol
    property bool filled: false
    property bool iconOnly: false
    property bool dimsWhenPressed: true
    property string tooltip
    property color tint: filled ? Theme.accentColor : Theme.textPrimary
    property real symbolSize: 15

    // The width with the title shown, whatever iconOnly says.
    readonly property real fullImplicitWidth: leftPadding + rightPadding + symbolSize
                                              + (text.length > 0 ? 5 + Math.ceil(titleMetrics.advanceWidth) : 0)

    text: ""
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    topPadding: 4
    bottomPadding: 4
    leftPadding: 10
    rightPadding: 10
    implicitWidth: iconOnly || text.length === 0 ? leftPadding + rightPadding + symbolSize : fullImplicitWidth
    implicitHeight: Math.max(26, topPadding + bottomPadding + row.implicitHeight)
    opacity: dimsWhenPressed && pressed ? (filled ? 0.6 : 0.3) : 1

    Accessible.name: text

    T.ToolTip.visible: tooltip.length > 0 && hovered
    T.ToolTip.text: tooltip
    T.ToolTip.delay: 600

    TextMetrics { id: titleMetrics; font: Theme.body; text: root.text }

    contentItem: Item {
        id: content
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 5
            SymbolImage {
                name: root.symbol
                size: root.symbolSize
                color: root.tint
                anchors.verticalCenter: parent.verticalCenter
            }
            // Short of room the title shrinks to 0.8 of its size, then it is cut.
            Text {
                objectName: "capsuleTitle"
                visible: !root.iconOnly && root.text.length > 0
                width: Math.max(0, Math.min(Math.ceil(titleMetrics.advanceWidth),
                                            content.width - root.symbolSize - row.spacing))
                text: root.text
                textFormat: Text.PlainText
                font: Theme.body
                fontSizeMode: Text.HorizontalFit
                minimumPixelSize: Math.floor(Theme.body.pixelSize * 0.8)
                color: root.tint
                elide: Text.ElideRight
                maximumLineCount: 1
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    background: BottomBarCapsule { filled: root.filled }
}
