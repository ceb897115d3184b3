import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.Accounts

// Setting up a team server in two steps: the container command that starts
// it (selectable, with Copy; HTTPS for a TLS domain or plain HTTP), then the
// server's address (and, once the server has its administrator, the root
// token) and Create Team / Join Team.
Item {
    id: root

    property AddTeamViewModel viewModel: AddTeamViewModel {}
    property string navigationTitle: ""
    signal succeeded(string teamId)

    implicitWidth: 560
    implicitHeight: 640

    TrackScreen { name: "AddTeamScreen" }

    Connections {
        target: root.viewModel
        function onSucceeded(teamId) { root.succeeded(teamId) }
    }

    component StepHeading: RowLayout {
        property string symbol
        property string text
        spacing: 6
        SymbolImage {
            name: parent.symbol
            size: 20
            color: Theme.accentColor
        }
        Text {
            text: parent.text
            textFormat: Text.PlainText
            font: Theme.font(Theme.headline.pixelSize, Font.Bold)
            color: Theme.textPrimary
        }
    }
    component Caption: Text {
        textFormat: Text.PlainText
        font: Theme.monoFont(Theme.subheadline.pixelSize)
        color: Theme.textSecondary
    }

    Flickable {
        id: flick
        objectName: "addTeamForm"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}
        // A click outside a field ends its editing. The handler is the
        // Flickable's own: one on the page would never see a press, as the
        // Flickable above it takes every press the fields leave.
        TapHandler { onTapped: root.forceActiveFocus() }

        ColumnLayout {
            id: column
            width: Math.min(flick.width - 48, 600)
            x: (flick.width - width) / 2
            y: 24
            spacing: 20

            StepHeading {
                symbol: "1.circle.fill"
                text: qsTr("Run Server")
            }

            // The command that starts the server.
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: panel.implicitHeight + 24
                radius: 8
                color: "transparent"
                border.width: 1
                border.color: Theme.separator

                ColumnLayout {
                    id: panel
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 12
                    spacing: 15

                    SchemePicker {
                        objectName: "schemePicker"
                        Layout.alignment: Qt.AlignHCenter
                        Layout.topMargin: 4
                        options: [{ text: "HTTPS", value: "https" }, { text: "HTTP", value: "http" }]
                        value: root.viewModel.scheme
                        onChosen: value => root.viewModel.scheme = value
                    }
                    InputField {
                        objectName: "tlsDomainField"
                        Layout.fillWidth: true
                        visible: root.viewModel.https
                        placeholderText: qsTr("Domain")
                        font: Theme.monoFont(Theme.footnote.pixelSize)
                        value: root.viewModel.tlsDomain
                        onEdited: root.viewModel.tlsDomain = text
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        implicitHeight: command.implicitHeight + 24
                        radius: 8
                        color: Theme.bubbleBackground
                        SelectableText {
                            id: command
                            objectName: "commandText"
                            anchors.fill: parent
                            anchors.margins: 12
                            textFormat: TextEdit.RichText
                            wrapMode: TextEdit.Wrap
                            function escaped(s) {
                                return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                            }
                            text: escaped(root.viewModel.commandPrefix)
                                  + "<span style=\"color:" + Theme.textPrimary + "\">" + escaped(root.viewModel.commandDomain) + "</span>"
                                  + escaped(root.viewModel.commandSuffix)
                        }
                    }
                    Text {
                        objectName: "plainHttpNote"
                        Layout.fillWidth: true
                        visible: !root.viewModel.https
                        text: qsTr("Plain HTTP: the tokens, the API keys and the conversations of the team cross the network unencrypted. Use it on a network that is yours alone.")
                        wrapMode: Text.Wrap
                        font: Theme.footnote
                        color: Theme.warning
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 30
                        spacing: 8
                        CopyOrShare {
                            objectName: "copyCommandButton"
                            enabled: root.viewModel.canCopy
                            onCopyRequested: root.viewModel.copyCommand()
                        }
                        Rectangle {
                            Layout.preferredWidth: 1
                            Layout.preferredHeight: 18
                            color: Theme.separator
                        }
                        Item { Layout.fillWidth: true }
                        AbstractButton {
                            id: docs
                            objectName: "documentationLink"
                            implicitWidth: docsRow.implicitWidth + 24
                            implicitHeight: 26
                            hoverEnabled: true
                            Accessible.name: qsTr("Documentation")
                            onClicked: root.viewModel.openDocumentation()
                            HoverHandler { cursorShape: Qt.PointingHandCursor }
                            contentItem: Item {
                                RowLayout {
                                    id: docsRow
                                    anchors.centerIn: parent
                                    spacing: 5
                                    SymbolImage { name: "safari"; size: 13; color: Theme.link }
                                    Text { text: qsTr("Documentation"); font: Theme.footnote; color: Theme.link }
                                }
                            }
                            background: Rectangle {
                                radius: 6
                                color: docs.down ? Theme.fillTertiary : docs.hovered ? Theme.fillQuaternary : "transparent"
                            }
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
            }

            StepHeading {
                Layout.topMargin: 8
                symbol: "2.circle.fill"
                text: qsTr("Connect Server")
            }

            Rectangle {
                Layout.fillWidth: true
                implicitHeight: fields.implicitHeight + 32
                radius: 8
                color: Theme.bubbleBackground

                ColumnLayout {
                    id: fields
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.margins: 16
                    spacing: 25

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 5
                        Caption { text: qsTr("Domain") }
                        InputField {
                            objectName: "domainField"
                            fieldLabel: qsTr("Domain")
                            Layout.fillWidth: true
                            placeholderText: "https://team.example.com"
                            font: Theme.monoFont(Theme.footnote.pixelSize)
                            value: root.viewModel.domain
                            onEdited: root.viewModel.domain = text
                            onAccepted: root.viewModel.connect()
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        visible: root.viewModel.showRootToken
                        spacing: 5
                        Caption { text: qsTr("Root Token") }
                        InputField {
                            objectName: "rootTokenField"
                            fieldLabel: qsTr("Root Token")
                            Layout.fillWidth: true
                            echoMode: TextInput.Password
                            placeholderText: qsTr("****-****-****-****")
                            font: Theme.monoFont(Theme.footnote.pixelSize)
                            value: root.viewModel.rootToken
                            onEdited: root.viewModel.rootToken = text
                            onAccepted: root.viewModel.connect()
                        }
                    }
                }
            }

            TeamActionButton {
                objectName: "connectButton"
                Layout.fillWidth: true
                cornerRadius: 4
                text: root.viewModel.actionTitle
                loading: root.viewModel.loading
                enabled: root.viewModel.canConnect
                onClicked: root.viewModel.connect()
            }
        }
    }

    ErrorAlertDialog {
        objectName: "addTeamAlert"
        alert: root.viewModel.alert
    }

    AlertDialog {
        objectName: "insecureServerAlert"
        title: qsTr("Connect without encryption?")
        message: qsTr("%1 is a plain HTTP address. The root token, the tokens of the members, the API keys you add and every conversation sent through this team would cross the network unencrypted, readable by anyone on the way. Use an HTTPS address unless this network is yours alone.").arg(root.viewModel.insecureAddress)
        shown: root.viewModel.insecureAddress.length > 0
        buttons: [{ text: qsTr("Cancel"), role: "cancel", action: () => root.viewModel.cancelInsecure() },
                  { text: qsTr("Connect Anyway"), role: "destructive", action: () => root.viewModel.acceptInsecure() }]
        onClosed: if (root.viewModel.insecureAddress.length > 0) root.viewModel.cancelInsecure()
    }

    TokenSheet {
        objectName: "unsavedTokenSheet"
        title: qsTr("The team could not be stored")
        message: qsTr("%1\nKeep this root token: the server accepts no other administrator, and this is its only copy.").arg(root.viewModel.unsavedReason)
        text: root.viewModel.unsavedToken
        shown: root.viewModel.unsavedToken.length > 0
        onDismissed: root.viewModel.dismissUnsavedToken()
    }
}
