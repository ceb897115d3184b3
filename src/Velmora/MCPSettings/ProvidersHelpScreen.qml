import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ProviderSettings

// What tools and MCP are for.
Item {
    id: page

    property string navigationTitle: qsTr("What's MCP")

    TrackScreen { name: "ProvidersHelpScreen" }

    ColumnLayout {
        width: Math.min(page.width - 48, 600)
        x: (page.width - width) / 2
        y: 20
        spacing: 20

        FormSection {
            Layout.fillWidth: true
            title: qsTr("Why we need tools?")
            SectionRow {
                Text {
                    text: qsTr("A model only knows what it learnt in training and what you write to it. Tools let it look things up and act for you while it answers: read the time, your calendar or a web page, or work with the programs and services you connect through MCP (the Model Context Protocol).")
                    font: Theme.body
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                }
            }
        }
        FormSection {
            Layout.fillWidth: true
            title: qsTr("What can tools do?")
            SectionRow {
                Text {
                    text: qsTr("Built-in tools tell the time, think step by step, search maps and routes, read and add calendar events and reminders, and find your location. MCP servers add any tools they offer: files, databases, code hosting, chat services and more. Choose the tools for the next message with the MCP button under the message field; servers that ask for it confirm each call with you first.")
                    font: Theme.body
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
