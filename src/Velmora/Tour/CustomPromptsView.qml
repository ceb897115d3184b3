import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// Page 2 of the tour: sample prompts, sliding past.
ColumnLayout {
    spacing: 20

    TourPageTitle {
        title: qsTr("Custom Conversation Prompts")
        subtitle: qsTr("You can customize the conversation topic, or choose one from the library we provide")
        titleBottomPadding: 0
    }
    MarqueeView {
        Layout.leftMargin: 16
        // The rows are wider than the page: they run past its edge instead
        // of widening the page.
        Layout.fillWidth: true
        textsOfFirstRow: ["You are an expert of iOS development", "Praise me", "What to eat at noon"]
        textsOfSecondRow: ["Describing colors in natural language", "Polish every sentence I say"]
        textsOfThirdRow: ["Translate anything to English", "Summarize this article", "Generate a complete OKR plan"]
    }
}
