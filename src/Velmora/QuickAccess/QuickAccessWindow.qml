import QtQuick
import Velmora.Theme
import Velmora.QuickAccess

// The panel's content on its rounded plate, 450 wide, as tall as the view.
Rectangle {
    id: root

    property QuickAccessState quickAccessState
    property QuickAccessSettings settings: QuickAccessSettings
    readonly property alias view: view

    objectName: "quickAccessWindow"
    implicitWidth: 450
    implicitHeight: view.implicitHeight
    radius: 15
    color: Theme.secondaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    QuickAccessView {
        id: view
        anchors.fill: parent
        quickAccessState: root.quickAccessState
        settings: root.settings
    }
}
