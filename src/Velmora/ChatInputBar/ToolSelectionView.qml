import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ProviderSettings
import Velmora.ChatInputBar

// The tool choice as a form: per group a section that collapses, with a
// switch per provider; the MCP servers that cannot be used, folded away;
// and help. The owner shows the errors and the help (errorOccurred,
// helpRequested of the model).
Item {
    id: root

    required property ToolSelectionViewModel model

    implicitWidth: 420
    implicitHeight: Math.min(form.implicitHeight + 40, 600)

    property bool unavailableExpanded: false

    Flickable {
        id: flick
        objectName: "toolSelectionForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: form.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: form
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 16

            Text {
                objectName: "noTools"
                visible: root.model.empty
                text: qsTr("No tools installed")
                font: Theme.body
                color: Theme.textSecondary
            }

            Repeater {
                model: root.model.sections
                ColumnLayout {
                    id: section
                    required property var modelData
                    readonly property bool collapsed: root.model.collapsedGroups.indexOf(modelData.title) >= 0
                    Layout.fillWidth: true
                    spacing: 6

                    AbstractButton {
                        objectName: "sectionHeader:" + section.modelData.title
                        Layout.fillWidth: true
                        implicitHeight: 22
                        Accessible.name: section.modelData.title
                        onClicked: root.model.setCollapsed(section.modelData.title, !section.collapsed)
                        contentItem: RowLayout {
                            spacing: 5
                            Text {
                                Layout.leftMargin: 4
                                text: section.modelData.title
                                textFormat: Text.PlainText
                                font: Theme.footnote
                                color: Theme.textSecondary
                            }
                            Item { Layout.fillWidth: true }
                            SymbolImage {
                                name: section.collapsed ? "chevron.right" : "chevron.down"
                                size: 11
                                color: Theme.textSecondary
                            }
                        }
                    }
                    FormSection {
                        visible: !section.collapsed
                        Layout.fillWidth: true
                        Repeater {
                            model: section.modelData.providers
                            SectionRow {
                                required property var modelData
                                RowLayout {
                                    spacing: 10
                                    Text {
                                        Layout.fillWidth: true
                                        text: modelData.name
                                        textFormat: Text.PlainText
                                        font: Theme.body
                                        color: Theme.textPrimary
                                        elide: Text.ElideRight
                                    }
                                    ToggleSwitch {
                                        objectName: "toolSwitch:" + modelData.name
                                        text: modelData.name
                                        checked: modelData.selected
                                        onToggled: {
                                            root.model.setSelected(modelData.id, checked)
                                            // On only once the provider has been chosen.
                                            checked = Qt.binding(() => modelData.selected)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                visible: root.model.unavailable.length > 0
                Layout.fillWidth: true
                spacing: 6
                AbstractButton {
                    objectName: "unavailableDisclosure"
                    Layout.fillWidth: true
                    implicitHeight: 22
                    Accessible.name: qsTr("Unavailable MCP")
                    onClicked: root.unavailableExpanded = !root.unavailableExpanded
                    contentItem: RowLayout {
                        spacing: 5
                        SymbolImage {
                            Layout.leftMargin: 4
                            name: root.unavailableExpanded ? "chevron.down" : "chevron.right"
                            size: 11
                            color: Theme.textSecondary
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTr("Unavailable MCP")
                            font: Theme.footnote
                            color: Theme.textSecondary
                        }
                    }
                }
                FormSection {
                    visible: root.unavailableExpanded
                    Layout.fillWidth: true
                    Repeater {
                        model: root.model.unavailable
                        SectionRow {
                            required property var modelData
                            ColumnLayout {
                                spacing: 2
                                Text {
                                    Layout.fillWidth: true
                                    text: modelData.name
                                    textFormat: Text.PlainText
                                    font: Theme.body
                                    color: Theme.textPrimary
                                    elide: Text.ElideRight
                                }
                                Text {
                                    visible: modelData.reason.length > 0
                                    Layout.fillWidth: true
                                    text: modelData.reason
                                    textFormat: Text.PlainText
                                    font: Theme.caption
                                    color: Theme.textSecondary
                                    wrapMode: Text.Wrap
                                }
                            }
                        }
                    }
                }
            }

            FormSection {
                Layout.fillWidth: true
                ProviderRowItem {
                    objectName: "toolSelectionHelp"
                    Layout.fillWidth: true
                    symbol: "info.circle"
                    text: qsTr("Help")
                    chevron: false
                    onClicked: root.model.showHelp()
                }
            }
        }
    }
}
