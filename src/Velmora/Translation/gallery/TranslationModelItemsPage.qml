import QtQuick
import Velmora.Theme
import Velmora.Translation

// Model rows with their selection marks; a click toggles a row.
Column {
    id: page
    property var chosen: ["gpt-4o-mini", "claude-3-5-haiku"]
    padding: 20
    spacing: 4
    Text { text: "Translation Model Selection"; font: Theme.headline; color: Theme.textPrimary; bottomPadding: 6 }
    Repeater {
        model: ["gpt-4o-mini", "claude-3-5-haiku", "gemini-2.0-flash", "deepseek-chat"]
        TranslationModelItemView {
            required property string modelData
            model: modelData
            isSelected: page.chosen.indexOf(modelData) >= 0
            onClicked: page.chosen = isSelected ? page.chosen.filter(m => m !== modelData) : page.chosen.concat([modelData])
        }
    }
}
