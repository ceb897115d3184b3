import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.ChatScreen

// One tool step of a reply: the tool's name, its status, Run while the call
// awaits the user's confirmation, the arguments on demand and the output.
ColumnLayout {
    id: root

    required property ToolStep step
    property bool toggleArguments: false

    spacing: 8

    RowLayout {
        objectName: "stepHeader"
        Layout.fillWidth: true
        Layout.minimumHeight: 24
        spacing: 6

        SymbolImage {
            Layout.preferredWidth: 20
            name: "circle"
            size: 11
            color: Theme.textSecondary
        }
        Text {
            objectName: "toolName"
            visible: root.step.hasToolCall
            text: root.step.name
            textFormat: Text.PlainText
            font: Theme.font(Theme.body.pixelSize, Font.Medium)
            color: Theme.textPrimary
        }
        Item {
            objectName: "argumentsToggle"
            visible: root.step.showsArgumentsToggle
            Layout.preferredWidth: 30
            Layout.preferredHeight: 24
            SymbolImage {
                anchors.centerIn: parent
                name: "ellipsis.curlybraces"
                size: 14
                color: root.toggleArguments ? Theme.accentColor : Theme.textSecondary
            }
            TapHandler { onTapped: root.toggleArguments = !root.toggleArguments }
            // In the Tab order; Space and Return press it.
            activeFocusOnTab: true
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Toggle Arguments")
            Accessible.onPressAction: root.toggleArguments = !root.toggleArguments
        }
        Item { Layout.fillWidth: true }

        // The status: Run, a spinner, or a red mark.
        Button {
            id: runButton
            objectName: "runButton"
            visible: root.step.indicator === ToolStep.Run
            enabled: root.step.runEnabled
            Layout.minimumHeight: 26
            padding: 4
            leftPadding: 12
            rightPadding: 12
            font: Theme.callout
            contentItem: Row {
                spacing: 10
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "play"
                    size: 12
                    color: runButton.enabled ? Theme.textPrimary : Theme.textTertiary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Run")
                    font: Theme.callout
                    color: runButton.enabled ? Theme.textPrimary : Theme.textTertiary
                }
            }
            background: Rectangle {
                radius: 6
                color: runButton.down ? Theme.buttonPressed : Theme.controlBackground
                border.width: 1
                border.color: Theme.controlBorderColor
            }
            onClicked: root.step.run()
        }
        BusyIndicator {
            objectName: "runningIndicator"
            visible: root.step.indicator === ToolStep.Running
            running: visible
            // No padding: the style's own would leave a spinner of 6 points.
            padding: 0
            Layout.preferredWidth: 18
            Layout.preferredHeight: 18
        }
        SymbolImage {
            objectName: "rejectedMark"
            visible: root.step.indicator === ToolStep.Rejected
            name: "nosign"
            size: 14
            color: Theme.destructive
        }
        SymbolImage {
            objectName: "failedMark"
            visible: root.step.indicator === ToolStep.Failed
            name: "info.circle.fill"
            size: 14
            color: Theme.destructive
        }
    }

    Rectangle {
        objectName: "stepDetails"
        // Open while the call awaits confirmation, else by the toggle.
        readonly property bool showsArguments: root.toggleArguments || root.step.awaitingConfirmation
        readonly property bool hasOutput: root.step.output !== undefined
        visible: showsArguments || hasOutput
        Layout.fillWidth: true
        implicitHeight: details.implicitHeight
        radius: 8
        color: Theme.secondaryBackground

        ColumnLayout {
            id: details
            width: parent.width
            spacing: 10

            Text {
                objectName: "argumentsText"
                visible: parent.parent.showsArguments && root.step.arguments !== undefined
                Layout.fillWidth: true
                Layout.leftMargin: 10
                Layout.rightMargin: 10
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                text: root.step.arguments !== undefined ? root.step.arguments : ""
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font: Theme.monoFont(Theme.caption.pixelSize)
                color: Theme.textSecondary
            }
            BlurBottomText {
                visible: parent.parent.hasOutput
                Layout.fillWidth: true
                text: root.step.output !== undefined ? root.step.output : ""
            }
        }
    }
}
