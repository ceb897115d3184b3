import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.ProviderSettings

// A page on a navigation stack at the size of the settings window's detail column.
Rectangle {
    id: root

    required property Component page
    property var properties: ({})

    implicitWidth: 560
    implicitHeight: 600
    color: Theme.windowBackground

    ProviderNavigationStack {
        id: stack
        anchors.fill: parent
        Component.onCompleted: stack.push(root.page, root.properties, StackView.Immediate)
    }
}
