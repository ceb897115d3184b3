import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// The tip that points to the model picker: "Switch Model", "Tap here to
// switch between different AI models.", with the "sparkles" symbol and a
// close button.
Rectangle {
    id: root

    signal dismissed()
    readonly property alias closeButton: close
    // Where Tab and Shift+Tab go from the close button (the tip floats
    // apart from the controls around it).
    property Item tabBefore: null
    property Item tabAfter: null

    implicitWidth: 300
    implicitHeight: Math.max(28, title.implicitHeight + 2 + message.implicitHeight) + 24
    radius: 10
    color: Theme.primaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    GradientSymbol {
        id: symbol
        x: 12
        y: 12
        width: 28
        height: 28
        name: "sparkles"
        color1: Theme.modelNameLinearColor1
        color2: Theme.modelNameLinearColor2
    }
    Column {
        id: texts
        x: symbol.x + symbol.width + 10
        y: 12
        width: (root.width > 0 ? root.width : root.implicitWidth) - x - 12 - close.width - 8
        spacing: 2
        Text {
            id: title
            text: qsTr("Switch Model")
            font: Theme.headline
            color: Theme.textPrimary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: message
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            width: texts.width
            text: qsTr("Tap here to switch between different AI models.")
            font: Theme.callout
            color: Theme.textSecondary
            wrapMode: Text.Wrap
        }
    }
    T.Button {
        id: close
        x: root.width - width - 10
        y: 10
        implicitWidth: 20
        implicitHeight: 20
        Accessible.name: qsTr("Close")
        focusPolicy: Qt.TabFocus
        onClicked: root.dismissed()
        Keys.onTabPressed: event => {
            event.accepted = root.tabAfter !== null
            if (root.tabAfter)
                root.tabAfter.forceActiveFocus(Qt.TabFocusReason)
        }
        Keys.onBacktabPressed: event => {
            event.accepted = root.tabBefore !== null
            if (root.tabBefore)
                root.tabBefore.forceActiveFocus(Qt.BacktabFocusReason)
        }
        contentItem: SymbolImage { name: "xmark"; size: 12; color: Theme.textTertiary }
        background: Item {}
    }
}
