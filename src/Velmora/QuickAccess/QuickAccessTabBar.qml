import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Translation
import Velmora.QuickAccess

// The row of the panel's tabs: each tab that is not selected is a symbol
// button with Ctrl and its position's digit; the selected tab is a capsule
// with its symbol and title that slides to a newly selected tab. On the
// translate tab the capsule is the menu of the target language.
Item {
    id: root

    // Raw values of the tabs to draw, in order.
    property var tabs: []
    property string selectedTab
    // The translate tab's target language; empty: automatic.
    property string targetLanguage
    property QuickAccessSettings settings: QuickAccessSettings

    signal tabChosen(string tab)
    signal languageChosen(string language)
    signal menuClosed()

    objectName: "quickAccessTabBar"
    implicitWidth: row.implicitWidth
    implicitHeight: 30

    function closeMenus() {
        languages.dismiss()
    }

    readonly property Item selectedItem: {
        const index = tabs.indexOf(selectedTab)
        return index >= 0 && repeater.count === tabs.length ? repeater.itemAt(index) : null
    }

    QuickAccessTint {
        id: capsule
        objectName: "activeTab"
        visible: root.selectedItem !== null
        radius: height / 2
        x: root.selectedItem ? root.selectedItem.x : 0
        y: root.selectedItem ? root.selectedItem.y : 0
        width: root.selectedItem ? root.selectedItem.width : 0
        height: root.selectedItem ? root.selectedItem.height : 0
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
        Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
    }

    Row {
        id: row
        height: parent.height
        spacing: 5

        Repeater {
            id: repeater
            model: root.tabs

            Item {
                id: item
                required property string modelData
                required property int index
                readonly property bool selected: modelData === root.selectedTab
                readonly property bool translate: modelData === "translate"

                objectName: "tab-" + modelData
                anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                implicitWidth: selected ? label.implicitWidth + 20 : 26
                implicitHeight: selected ? label.implicitHeight + 10 : 26
                width: implicitWidth
                height: implicitHeight

                Shortcut {
                    sequence: "Ctrl+" + (item.index + 1)
                    enabled: !item.selected && item.index < 9
                    onActivated: root.tabChosen(item.modelData)
                }

                AbstractButton {
                    id: button
                    objectName: "tabButton"
                    anchors.fill: parent
                    focusPolicy: Qt.TabFocus
                    // The selected tab is no button (the translate one opens its menu).
                    enabled: !item.selected || item.translate
                    Accessible.name: item.translate && item.selected ? qsTr("Translate")
                                                                     : root.settings.tabTitle(item.modelData)
                    Accessible.description: item.translate && item.selected
                                            ? TranslationLanguages.name(root.targetLanguage) : ""
                    onClicked: {
                        if (!item.selected)
                            root.tabChosen(item.modelData)
                        else if (item.translate)
                            languages.popup(item, 0, item.height + 4)
                    }
                    contentItem: Item {}
                    background: null
                }

                RowLayout {
                    id: label
                    anchors.centerIn: parent
                    spacing: 4
                    SymbolImage {
                        name: root.settings.tabIcon(item.modelData)
                        size: 15
                        color: item.selected || button.hovered ? Theme.textPrimary : Theme.textSecondary
                    }
                    Text {
                        visible: item.selected && !item.translate
                        text: root.settings.tabTitle(item.modelData)
                        textFormat: Text.PlainText
                        font: Theme.body
                        color: Theme.textPrimary
                    }
                    Text {
                        textFormat: Text.PlainText
                        objectName: "languageBadge"
                        visible: item.selected && item.translate
                        text: root.targetLanguage.length === 0 ? qsTr("Auto")
                                                               : TranslationLanguages.initial(root.targetLanguage)
                        font: Theme.body
                        color: Theme.textPrimary
                    }
                    SymbolImage {
                        visible: item.selected && item.translate
                        name: "chevron.down"
                        size: 9
                        color: Theme.textSecondary
                    }
                }
            }
        }
    }

    KitMenu {
        id: languages
        objectName: "languageMenu"
        onClosed: root.menuClosed()
        Repeater {
            model: TranslationLanguages.enabledLanguages
            KitMenuItem {
                required property string modelData
                objectName: "language-" + modelData
                text: TranslationLanguages.name(modelData)
                selected: modelData === root.targetLanguage
                onTriggered: root.languageChosen(modelData)
            }
        }
    }
}
