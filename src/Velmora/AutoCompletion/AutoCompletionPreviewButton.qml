import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.AutoCompletion

// Switches the result window's preview on and off; accent-outlined while on.
AbstractButton {
    id: control

    property bool enablePreview: false
    signal toggledPreview()

    objectName: "previewButton"
    font: Theme.callout
    focusPolicy: Qt.TabFocus
    topPadding: 4
    bottomPadding: 4
    leftPadding: 9
    rightPadding: 9
    implicitWidth: leftPadding + rightPadding + row.implicitWidth
    implicitHeight: Math.max(26, topPadding + bottomPadding + row.implicitHeight)
    text: qsTr("Preview result")
    Accessible.name: text
    onClicked: control.toggledPreview()

    contentItem: RowLayout {
        id: row
        spacing: 4
        Text {
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: Theme.textPrimary
        }
        SymbolImage {
            name: "rectangle.bottomhalf.inset.filled"
            size: 12
            color: control.enablePreview ? Theme.accentColor : Theme.textSecondary
        }
    }
    background: AutoCompletionStrokeBackground {
        isPressed: control.pressed
        stroke: control.enablePreview ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.4)
                                      : Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
        fill: control.enablePreview ? Qt.rgba(Theme.accentColor.r, Theme.accentColor.g, Theme.accentColor.b, 0.1)
                                    : Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
    }
}
