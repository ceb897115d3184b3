import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ChatScreen
import Velmora.AutoCompletion

// Which model answers the window's next generation, and the menu of the
// configured providers and models to pick another.
AbstractButton {
    id: control

    property AutoCompletionFloatWindow window

    objectName: "modelSelectButton"
    font: Theme.callout
    focusPolicy: Qt.TabFocus
    topPadding: 4
    bottomPadding: 4
    leftPadding: 9
    rightPadding: 7
    implicitWidth: Math.min(190, leftPadding + rightPadding + row.implicitWidth)
    implicitHeight: Math.max(26, topPadding + bottomPadding + row.implicitHeight)
    Accessible.name: window ? window.modelDisplayName : ""
    onClicked: menu.popup(control, 0, control.height + 4)

    contentItem: RowLayout {
        id: row
        spacing: 6
        Text {
            Layout.fillWidth: true
            text: control.window ? control.window.modelDisplayName : ""
            textFormat: Text.PlainText
            font: control.font
            color: Theme.textPrimary
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: Math.round(control.font.pixelSize * 0.8)
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            implicitWidth: 1
            implicitHeight: 16
            color: Theme.separator
        }
        SymbolImage {
            name: "chevron.up.chevron.down"
            size: 10
            color: Theme.textSecondary
        }
    }
    background: AutoCompletionStrokeBackground {
        fill: "transparent"
    }

    ProviderModelSelectionMenu {
        id: menu
        selectedModel: control.window ? control.window.menuSelectedModel : ""
        selectedProviderId: control.window ? control.window.autoCompletionProvider : ""
        onPicked: (providerId, model) => {
            control.window.autoCompletionModel = model
            control.window.autoCompletionProvider = providerId
        }
    }
}
