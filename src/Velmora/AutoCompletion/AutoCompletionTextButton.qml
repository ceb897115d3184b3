import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.AutoCompletion

// A text button of the result window on the outlined capsule: one line that
// shrinks to 80 % of its size before it is cut, at least 26 high.
AbstractButton {
    id: control

    property bool outlined: true
    property color textColor: Theme.textPrimary
    property string symbol

    font: Theme.callout
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    topPadding: 4
    bottomPadding: 4
    leftPadding: outlined ? 9 : 4
    rightPadding: outlined ? 9 : 4
    implicitWidth: leftPadding + rightPadding + content.implicitWidth
    implicitHeight: Math.max(outlined ? 26 : 20, topPadding + bottomPadding + content.implicitHeight)
    Accessible.name: text

    contentItem: Item {
        id: content
        implicitWidth: symbol.visible ? symbol.implicitWidth : label.implicitWidth
        implicitHeight: Math.max(label.implicitHeight, symbol.implicitHeight)
        Text {
            id: label
            visible: !symbol.visible
            anchors.fill: parent
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.enabled ? control.textColor : Theme.textTertiary
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: control.font.pointSize * 0.8
            minimumPixelSize: Math.round(control.font.pixelSize * 0.8)
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        SymbolImage {
            id: symbol
            visible: control.symbol.length > 0
            anchors.centerIn: parent
            name: control.symbol
            size: 16
            color: control.enabled ? control.textColor : Theme.textTertiary
        }
    }
    background: AutoCompletionStrokeBackground {
        visible: control.outlined
        isPressed: control.pressed
    }
}
