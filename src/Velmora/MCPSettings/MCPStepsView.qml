import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.MCPSettings

// How to run MCP servers here: install the programs they are started with
// (from Debian's packages), find servers, and import a sample configuration.
Rectangle {
    id: root

    implicitWidth: 480
    implicitHeight: 560
    color: Theme.chatsBackground

    component StepText: Text {
        Layout.fillWidth: true
        textFormat: Text.StyledText
        wrapMode: Text.Wrap
        font: Theme.body
        color: Theme.textPrimary
        linkColor: Theme.link
        onLinkActivated: link => Qt.openUrlExternally(link)
        HoverHandler {
            enabled: parent.hoveredLink.length > 0
            cursorShape: Qt.PointingHandCursor
        }
    }

    Flickable {
        id: flick
        objectName: "stepsFlick"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            x: 20
            y: 20
            width: flick.width - 40
            spacing: 15

            Text {
                text: qsTr("How to use Tools")
                font: Theme.headline
                color: Theme.textPrimary
            }
            StepText {
                text: qsTr("1. Install <a href=\"https://packages.debian.org/bookworm/npm\">Node.js and npm</a> from Debian's packages, npx is used to run nodejs MCP servers.")
            }
            CodeBlockText {
                objectName: "npxCode"
                Layout.fillWidth: true
                code: MCPSteps.npxInstallScript
            }
            StepText {
                text: qsTr("2. Install <a href=\"https://pipx.pypa.io/\">pipx</a>, pipx is used to run python MCP servers.")
            }
            CodeBlockText {
                objectName: "pipxCode"
                Layout.fillWidth: true
                code: MCPSteps.pipxInstallScript
            }
            StepText {
                text: qsTr("3. Browse <a href=\"https://github.com/modelcontextprotocol/servers\">MCP servers</a>.")
            }
            StepText {
                text: qsTr("4. Copy settings and click <tt>Add -&gt; Parse from clipboard</tt>.")
            }
            CodeBlockText {
                objectName: "sampleCode"
                Layout.fillWidth: true
                code: MCPSteps.sampleConfiguration
            }
            StepText {
                text: qsTr("⬆️ Try this sample fetch tool.")
            }
        }
    }
}
