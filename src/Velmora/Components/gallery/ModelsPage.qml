import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components

// Model icons and names, badges, prompt rows, the model tip and the state of
// the on-device model.
Rectangle {
    implicitWidth: 700
    implicitHeight: layout.implicitHeight + 64
    color: Theme.windowBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        width: 636
        spacing: 28

        PageSection {
            title: "Icons and readable names"
            RowLayout {
                spacing: 24
                Repeater {
                    model: ["gpt-4o", "claude-sonnet-4-5", "no-such-model"]
                    RowLayout {
                        required property string modelData
                        spacing: 8
                        ModelIconView { model: modelData; Layout.preferredWidth: 30; Layout.preferredHeight: 30 }
                        ModelNameView { model: ModelBadges.displayName(modelData) }
                    }
                }
            }
        }

        PageSection {
            title: "The model families' icons"
            Layout.fillWidth: true
            GridLayout {
                columns: 4
                columnSpacing: 18
                rowSpacing: 10
                Repeater {
                    model: ["gpt-4o", "claude-sonnet-4-5", "gemini-2.5-pro", "grok-4", "deepseek-chat", "qwen-max",
                            "kimi-k2", "glm-4.6", "ernie-4.5", "doubao-seed-1.6", "spark-lite", "yi-large",
                            "mistral-large", "apple-on-device"]
                    RowLayout {
                        required property string modelData
                        spacing: 8
                        ModelIconView { model: modelData; Layout.preferredWidth: 22; Layout.preferredHeight: 22 }
                        Text { textFormat: Text.PlainText; text: modelData; font: Theme.callout; color: Theme.textSecondary }
                    }
                }
            }
        }

        PageSection {
            title: "Badges"
            Flow {
                Layout.fillWidth: true
                spacing: 12
                Badge { text: "Modified Text" }
                Badge {
                    Row {
                        spacing: 4
                        SymbolImage { name: "star"; size: 11; color: Theme.textPrimary; anchors.verticalCenter: parent.verticalCenter }
                        Text { text: "With symbol"; font: Theme.subheadline; color: Theme.textPrimary }
                    }
                }
                Badge { text: "Warning Badge"; preset: "warning" }
                Badge { text: "Success"; preset: "success" }
                Badge { text: "Information"; preset: "info" }
                Badge { text: "Custom Error"; badgeColor: Qt.rgba(1, 0.23, 0.19, 0.3) }
                Badge { text: "Large Padding"; badgeColor: Qt.rgba(0.69, 0.32, 0.87, 0.3); verticalInset: 8; horizontalInset: 16 }
            }
        }

        PageSection {
            title: "Prompt rows"
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 15
                PromptItemView { title: "Casual chat"; model: "GPT-4"; symbol: "bubble.left.and.bubble.right" }
                PromptItemView { title: "Translation assistant"; model: "Claude-3"; symbol: "translate" }
                PromptItemView { title: "Coding assistant for long refactors across many files of a large project"; model: "GPT-4" }
            }
        }

        PageSection {
            title: "Model tip and on-device model"
            RowLayout {
                spacing: 24
                ModelSelectionTip { }
                Row {
                    spacing: 6
                    Text { text: "On-device model:"; font: Theme.body; color: Theme.textSecondary }
                    OnDeviceModelAvailability { font: Theme.body; color: Theme.textPrimary }
                }
            }
        }
    }
}
