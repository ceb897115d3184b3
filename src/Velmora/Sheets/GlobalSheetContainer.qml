import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets

// Presents the app-wide sheet of the router over its window, modal. A sheet of
// another identity replaces the one shown with fresh state; the same sheet
// asked again stays as it is. Closing it in any way clears the router.
// Only the window whose `presenting` is true shows the sheet.
Popup {
    id: root

    property bool presenting: true
    signal settingsRequested(string tab)

    readonly property bool wanted: presenting && GlobalSheet.current !== GlobalSheet.None

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 80 : 600, Math.max(360, loader.implicitWidth))
    height: Math.min(parent ? parent.height - 80 : 600, Math.max(200, loader.implicitHeight))
    onWantedChanged: wanted ? open() : close()
    Component.onCompleted: if (wanted) open()
    onClosed: if (GlobalSheet.current !== GlobalSheet.None) GlobalSheet.dismiss()

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }

    background: Rectangle {
        radius: 14
        color: Theme.primaryBackground
        border.width: 1
        border.color: Theme.controlBorderColor
    }

    contentItem: Loader {
        id: loader
        objectName: "globalSheetLoader"
        clip: true
        // Rebuilt whenever the identity of the wanted sheet changes.
        property string builtFor
        sourceComponent: root.wanted ? chooser : null
        onLoaded: builtFor = GlobalSheet.identity
        Connections {
            target: GlobalSheet
            function onIdentityChanged() {
                loader.active = false
                loader.active = true
            }
        }
    }

    Component {
        id: chooser
        Loader {
            readonly property int kind: GlobalSheet.current
            sourceComponent: {
                switch (kind) {
                case GlobalSheet.Welcome: return ScreenDirectory.has("WelcomeStack") ? screen : welcome
                case GlobalSheet.Team: return ScreenDirectory.has("JoinTeamScreen") ? screen : team
                case GlobalSheet.InsufficientQuota: return quota
                default: return ScreenDirectory.has(screenName) ? screen : missing
                }
            }
            readonly property string screenName: {
                switch (kind) {
                case GlobalSheet.Welcome: return "WelcomeStack"
                case GlobalSheet.Onboarding: return "OnboardingScreen"
                case GlobalSheet.Team: return "JoinTeamScreen"
                case GlobalSheet.InsufficientQuota: return "InsufficientQuotaScreen"
                case GlobalSheet.Integrations: return "ProvidersListSettingsScreen"
                case GlobalSheet.Mlx: return "MLXSettingScreen"
                }
                return ""
            }

            Component {
                id: screen
                Loader {
                    source: ScreenDirectory.url(screenName)
                    onLoaded: {
                        if (item.hasOwnProperty("domain")) item.domain = GlobalSheet.teamDomain
                        if (item.hasOwnProperty("token")) item.token = GlobalSheet.teamToken
                    }
                }
            }
            Component {
                id: welcome
                WelcomeSheet { onSettingsRequested: tab => root.settingsRequested(tab) }
            }
            Component {
                id: team
                ClosableGlobalSheet {
                    SheetPlaceholder {
                        width: 440
                        symbol: "person.2"
                        title: qsTr("Join a Team Server")
                        message: qsTr("A link invites you to join the team server %1. This version of Velmora cannot join team servers yet; nothing was sent to the server.").arg(GlobalSheet.teamDomain)
                    }
                }
            }
            Component {
                id: quota
                ClosableGlobalSheet {
                    Loader {
                        sourceComponent: ScreenDirectory.has("InsufficientQuotaScreen") ? screen : quotaText
                    }
                    Component {
                        id: quotaText
                        SheetPlaceholder {
                            width: 420
                            symbol: "exclamationmark.triangle"
                            title: qsTr("Quota Used Up")
                            message: qsTr("The cloud service refused the request because your quota is used up.")
                        }
                    }
                }
            }
            Component {
                id: missing
                ClosableGlobalSheet {
                    SheetPlaceholder {
                        width: 420
                        title: screenName
                        message: qsTr("This screen is not part of this build yet.")
                    }
                }
            }
        }
    }
}
