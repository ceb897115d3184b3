import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Sheets
import Velmora.Shell

// The settings window's content: page buttons and the selected page.
Item {
    id: root

    required property SettingsTabs tabs

    function reloadPage() { pageLoader.active = false; pageLoader.active = true }

    // The keyboard on the page list: the selected page's button, which is
    // the list's stop in the Tab order; the arrow keys go up and down it.
    function focusTab(index) {
        const row = tabRepeater.itemAt(index)
        if (row)
            row.button.forceActiveFocus(Qt.TabFocusReason)
    }
    function focusSelectedTab() {
        for (let i = 0; i < tabRepeater.count; ++i)
            if (tabRepeater.itemAt(i) && tabRepeater.itemAt(i).button.selected)
                return focusTab(i)
        focusTab(0)
    }

    implicitWidth: 720
    implicitHeight: 600

    RowLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 180
            color: Theme.windowBackground

            ColumnLayout {
                anchors.fill: parent
                anchors.margins: 8
                spacing: 2

                Repeater {
                    id: tabRepeater
                    model: root.tabs.rows
                    delegate: ColumnLayout {
                        id: tabRow
                        required property var modelData
                        required property int index
                        Layout.fillWidth: true
                        spacing: 2
                        readonly property alias button: rowButton
                        readonly property bool firstOfCloud: modelData.group === "Cloud"
                            && (index === 0 || root.tabs.rows[index - 1].group !== "Cloud")

                        Item { visible: modelData.group === "gap" || firstOfCloud; Layout.preferredHeight: 10 }
                        Text {
                            visible: firstOfCloud
                            Layout.leftMargin: 10
                            text: qsTr("Cloud")
                            font.family: Theme.fontFamily
                            font.pixelSize: Theme.caption.pixelSize
                            font.weight: Font.Medium
                            color: Theme.textSecondary
                        }
                        AbstractButton {
                            id: rowButton
                            objectName: "settingsTab:" + modelData.tab
                            Accessible.name: modelData.label
                            Layout.fillWidth: true
                            implicitHeight: 32
                            hoverEnabled: true
                            readonly property bool selected: root.tabs.selectedTab === modelData.tab
                            // Only the selected page's button is a stop of the Tab order.
                            focusPolicy: selected ? Qt.StrongFocus : Qt.ClickFocus
                            Accessible.checkable: true
                            Accessible.checked: selected
                            Keys.onUpPressed: root.focusTab(tabRow.index - 1)
                            Keys.onDownPressed: root.focusTab(tabRow.index + 1)
                            contentItem: RowLayout {
                                spacing: 5
                                Item {
                                    Layout.preferredWidth: 24
                                    Layout.preferredHeight: 24
                                    SymbolImage {
                                        anchors.centerIn: parent
                                        name: modelData.symbol
                                        size: 16
                                        color: Theme.textPrimary
                                    }
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    font: Theme.body
                                    color: Theme.textPrimary
                                    elide: Text.ElideRight
                                }
                            }
                            leftPadding: 8
                            rightPadding: 8
                            background: Rectangle {
                                radius: 6
                                color: rowButton.selected ? Qt.alpha(Theme.textPrimary, 0.1)
                                     : rowButton.hovered ? Qt.alpha(Theme.textPrimary, 0.05) : "transparent"
                            }
                            onClicked: root.tabs.choose(modelData.tab)
                            Shortcut {
                                enabled: modelData.shortcut.length > 0
                                sequence: modelData.shortcut
                                onActivated: root.tabs.choose(modelData.tab)
                            }
                        }
                    }
                }
                Item { Layout.fillHeight: true }
            }
        }

        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 1
            color: Theme.separator
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.primaryBackground
            Loader {
                id: pageLoader
                anchors.fill: parent
                objectName: "settingsPageLoader"
                // A new page each time its tab is selected.
                property string key: root.tabs.selectedTab
                onKeyChanged: { active = false; active = true }
                sourceComponent: page
            }
            Component {
                id: page
                Loader { source: ScreenDirectory.url(root.tabs.screenName) }
            }
        }
    }
}
