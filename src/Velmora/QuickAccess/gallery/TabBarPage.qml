import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The tab bar with its four tabs: translate selected (into English), and
// polish selected; a click moves the selection, as in the panel.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    RowLayout {
        id: layout
        x: 32
        y: 32
        spacing: 48

        Repeater {
            model: [{ title: "Translate selected", tab: "translate" }, { title: "Polish selected", tab: "polish" }]

            PageSection {
                id: section
                required property var modelData
                property string selected: modelData.tab
                title: modelData.title

                ColumnLayout {
                    spacing: 10
                    QuickAccessTabBar {
                        tabs: QuickAccessSample.settings("default").allTabs
                        settings: QuickAccessSample.settings("default")
                        selectedTab: section.selected
                        targetLanguage: "en"
                        onTabChosen: tab => section.selected = tab
                    }
                    Text {
                        text: "Selected: " + section.selected
                        textFormat: Text.PlainText
                        font: Theme.footnote
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }
}
