import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.AutoCompletion

// The suggestion window's content: the editor on a white card, the answers
// under it, on a rounded translucent plate 400 wide.
Rectangle {
    id: root

    property SuggestionWindowModel model
    property SuggestionListModel responses: model ? model.responses : null

    objectName: "suggestionWindow"
    implicitWidth: 400
    implicitHeight: column.implicitHeight
    radius: 15
    color: Theme.secondaryBackground
    border.width: 1
    border.color: Theme.controlBorderColor

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.margins: 8
            implicitHeight: prompts.implicitHeight
            radius: 8
            color: Theme.dark ? Theme.primaryBackground : "white"
            border.width: 1
            border.color: Qt.rgba(Theme.textSecondary.r, Theme.textSecondary.g, Theme.textSecondary.b, 0.1)
            SuggestionPromptsView {
                id: prompts
                anchors.fill: parent
            }
        }
        SuggestionsView {
            Layout.fillWidth: true
            responses: root.responses
        }
    }
}
