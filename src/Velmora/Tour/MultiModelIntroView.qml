import QtQuick
import QtQuick.Layouts
import Velmora.Theme

// Page 1 of the tour: the models to choose from, sliding past.
ColumnLayout {
    spacing: 8

    TourPageTitle {
        title: qsTr("Multi-Model Support")
        subtitle: qsTr("You can choose the most suitable one for you from a series of models")
    }
    MarqueeView {
        Layout.leftMargin: 16
        // The rows are wider than the page: they run past its edge instead
        // of widening the page.
        Layout.fillWidth: true
        textsOfFirstRow: ["gpt-4", "gpt-4-32k", "gpt-4-0314", "gpt-4-0613"]
        textsOfSecondRow: ["gpt-3.5-turbo", "gpt-3-32k-0314", "gpt-3.5-turbo-16k", "gpt-3.5-turbo-0301"]
        textsOfThirdRow: ["claude-v1", "claude-v1-100k", "claude-instant-v1", "claude-instant-v1-100k"]
    }
}
