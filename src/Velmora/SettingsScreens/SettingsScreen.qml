import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.SettingsScreens

// The settings pages as the tabs of one tab bar, each tab taking its own
// fixed size.
Item {
    id: root

    property SettingsScreenTabs tabs: SettingsScreenTabs {}

    TrackScreen { name: "MacSettingsScreen" } // stored/external: the analytics screen name, kept

    implicitWidth: tabs.contentSize.width
    implicitHeight: bar.height + tabs.contentSize.height

    Rectangle {
        anchors.fill: parent
        color: Theme.windowBackground
    }

    Rectangle {
        id: bar
        anchors.left: parent.left
        anchors.right: parent.right
        height: 58
        color: Theme.windowBackground

        Row {
            anchors.centerIn: parent
            spacing: 4
            Repeater {
                model: root.tabs.tabs
                delegate: AbstractButton {
                    id: tabButton
                    required property var modelData
                    readonly property bool selected: root.tabs.selectedTab === modelData.tab
                    objectName: "tab:" + modelData.label
                    implicitWidth: Math.max(64, label.implicitWidth + 16)
                    implicitHeight: 50
                    hoverEnabled: true
                    Accessible.name: modelData.label
                    onClicked: root.tabs.selectedTab = modelData.tab
                    contentItem: Item {
                        TabLabel {
                            id: label
                            anchors.centerIn: parent
                            label: tabButton.modelData.label
                            asset: tabButton.modelData.icon
                            color: tabButton.selected ? Theme.accentColor : Theme.textPrimary
                        }
                    }
                    background: Rectangle {
                        radius: 6
                        color: tabButton.selected ? Qt.alpha(Theme.textPrimary, 0.1)
                             : tabButton.hovered ? Qt.alpha(Theme.textPrimary, 0.05) : "transparent"
                    }
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.separator }
    }

    Item {
        id: frame
        anchors.top: bar.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: root.tabs.contentSize.width
        height: root.tabs.contentSize.height

        Loader {
            id: pageLoader
            objectName: "tabPage"
            width: parent.width
            height: parent.height
            readonly property var current: {
                const rows = root.tabs.tabs
                for (let i = 0; i < rows.length; ++i)
                    if (rows[i].tab === root.tabs.selectedTab)
                        return rows[i]
                return rows[0]
            }
            // Each page from its own module.
            sourceComponent: screenPage
        }
        Component {
            id: screenPage
            Loader {
                source: ScreenDirectory.url(pageLoader.current.screen)
                // The Keyboard page reads which tab is shown.
                onLoaded: if (item.hasOwnProperty("selectedTab")) item.selectedTab = Qt.binding(() => root.tabs.selectedTab)
            }
        }
    }
}
