import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ProviderSettings

// A provider editor on its navigation stack, at the size of the settings
// window's detail column.
Rectangle {
    id: root

    required property ProviderEditor editor
    property int frameHeight: 620

    implicitWidth: 650
    implicitHeight: frameHeight
    color: Theme.windowBackground

    ProviderNavigationStack {
        id: stack
        anchors.fill: parent
        Component.onCompleted: {
            if (root.editor.kind === "keyBased")
                stack.push(keyBased, { keyEditor: root.editor }, StackView.Immediate)
            else
                stack.push(compatible, { endpointEditor: root.editor }, StackView.Immediate)
        }
    }
    Component { id: keyBased; KeyBasedSettingsScreen {} }
    Component { id: compatible; CompatibleSettingsScreen {} }
}
