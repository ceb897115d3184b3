import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Sheets

// Presents the app-wide sheet of the router over its window, modal. A sheet of
// another identity replaces the one shown with fresh state; the same sheet
// asked again stays as it is. Closing it (Escape, its close controls) clears
// the router.
//
// A sheet is shown by one window: the one whose `presenting` is true (the
// active one) when no window shows it yet. It stays there: another window
// becoming active neither takes it over nor dismisses it; only the window
// that shows it closes it. A window that closes while it shows the sheet
// hands it to the presenting window.
Popup {
    id: root

    // This window is the one that presents new sheets (the active one).
    property bool presenting: true

    readonly property bool wanted: GlobalSheet.current !== GlobalSheet.None
    readonly property bool mine: GlobalSheet.presenter === root
    // The router's sheet went away, or another window shows it: this window
    // closes its sheet without clearing the router.
    property bool closingQuietly: false

    // Shows the wanted sheet here when this window shows it already, or when
    // no window does and this one presents; otherwise shows nothing.
    function follow() {
        if (!wanted) {
            closeQuietly()
        } else if (mine) {
            if (!visible)
                open()
        } else if (GlobalSheet.presenter === null && presenting) {
            GlobalSheet.presenter = root
            if (!visible)
                open()
        } else {
            closeQuietly()
        }
    }
    function closeQuietly() {
        if (!visible)
            return
        closingQuietly = true
        close()
        closingQuietly = false
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    width: Math.min(parent ? parent.width - 80 : 600, Math.max(360, loader.implicitWidth))
    height: Math.min(parent ? parent.height - 80 : 600, Math.max(200, loader.implicitHeight))
    onWantedChanged: follow()
    onPresentingChanged: follow()
    Component.onCompleted: follow()
    // A window that closes while it shows the sheet hands it on.
    Component.onDestruction: if (mine) GlobalSheet.presenter = null
    onClosed: {
        // Closed here by the user (Escape, a close control): the sheet is done.
        if (!closingQuietly && mine && wanted)
            GlobalSheet.dismiss()
        if (mine)
            GlobalSheet.presenter = null
    }
    Connections {
        target: GlobalSheet
        function onPresenterChanged() { root.follow() }
    }

    Overlay.modal: Rectangle { color: Theme.dark ? "#80000000" : "#33000000" }

    // The sheet's screen says what it is called (sheetTitle) and may add its
    // text (sheetDescription).
    readonly property Item screenItem: {
        // Through the loaders that choose and load it.
        let item = loader.item
        while (item && item instanceof Loader)
            item = item.item
        return item
    }
    SheetFocus {
        popup: root
        name: root.screenItem && root.screenItem.sheetTitle !== undefined ? root.screenItem.sheetTitle : ""
        description: root.screenItem && root.screenItem.sheetDescription !== undefined
                     ? root.screenItem.sheetDescription : ""
    }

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
        // The identity of the sheet the loader's item was built for.
        property string builtFor
        // Only while shown here; rebuilt whenever the identity of the
        // wanted sheet changes.
        sourceComponent: root.wanted && root.visible ? chooser : null
        onLoaded: builtFor = GlobalSheet.identity
        Connections {
            target: GlobalSheet
            function onIdentityChanged() {
                // A sheet opened from none was built for its identity as it
                // opened, before this signal: built again, its screen would
                // start twice (and ask its server twice).
                if (!loader.item || loader.builtFor !== GlobalSheet.identity) {
                    loader.active = false
                    loader.active = true
                }
                root.follow()
            }
        }
    }

    Component {
        id: chooser
        Loader {
            readonly property int kind: GlobalSheet.current
            sourceComponent: kind === GlobalSheet.Team || kind === GlobalSheet.InsufficientQuota ? closable : screen
            readonly property string screenName: {
                switch (kind) {
                case GlobalSheet.Welcome: return "WelcomeStack"
                case GlobalSheet.Onboarding: return "OnboardingScreen"
                case GlobalSheet.Team: return "JoinTeamScreen"
                case GlobalSheet.InsufficientQuota: return "InsufficientQuotaScreen"
                case GlobalSheet.Integrations: return "ProvidersListSettingsScreen"
                case GlobalSheet.Mlx: return "LocalModelSettingScreen"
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
                id: closable
                // An invitation can be declined and the quota notice closed:
                // the close control as on every app-wide sheet.
                ClosableGlobalSheet {
                    Loader { sourceComponent: screen }
                }
            }
        }
    }
}
