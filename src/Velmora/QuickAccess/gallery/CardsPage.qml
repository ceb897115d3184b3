import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components.Gallery
import Velmora.QuickAccess
import Velmora.QuickAccess.Gallery

// The answer card on its own, with the model menu turned on (the panel shows
// it without): a finished answer, one still streaming, and a failed one.
Rectangle {
    implicitWidth: layout.implicitWidth + 64
    implicitHeight: layout.implicitHeight + 64
    color: Theme.textBackground

    ColumnLayout {
        id: layout
        x: 32
        y: 32
        width: 400
        spacing: 24

        Repeater {
            model: [{ title: "Finished", scene: "finished" }, { title: "Streaming", scene: "streamed" },
                    { title: "Failed", scene: "failed" }]

            PageSection {
                id: section
                required property var modelData
                readonly property QuickAccessTabSession session: QuickAccessSample.state("ask", modelData.scene).currentSession
                Layout.fillWidth: true
                title: modelData.title

                QuickAccessTint {
                    Layout.fillWidth: true
                    implicitWidth: 400
                    implicitHeight: card.implicitHeight + 20
                    QuickAccessResultView {
                        id: card
                        x: 10
                        y: 10
                        width: parent.width - 20
                        answer: section.session.primaryAnswer
                        modelName: section.session.primaryModelName
                        providerId: section.session.primaryProviderId
                        showModelPicker: true
                    }
                }
            }
        }
    }
}
