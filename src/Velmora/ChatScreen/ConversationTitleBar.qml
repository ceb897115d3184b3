import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.Sheets
import Velmora.ChatScreen

// The chat's title bar: the model's icon (its menu picks the model), the
// title and subtitle, and the conversation menu. The menus come 0.1 s after
// the screen is shown, so that opening a chat paints first.
Rectangle {
    id: root

    required property ConversationScreenModel screen
    property bool inPopover: false
    property bool appeared: false

    implicitHeight: inPopover ? 40 : 52
    color: inPopover ? Theme.primaryBackground : Theme.chatsBackground

    Timer {
        interval: 100
        running: true
        onTriggered: root.appeared = true
    }

    // The model tip points at the model button until the user closes it.
    property bool showsModelTip: true
    // It waits while an app-wide sheet (the welcome sheet, say) is shown.
    readonly property bool wantsTip: appeared && showsModelTip && !inPopover && modelButton.visible
                                     && GlobalSheet.current === GlobalSheet.None
                                     && TipCenter.shouldShow("ModelSelectionTip")
    onWantsTipChanged: if (wantsTip) tip.show()
    // The tip's popup is made the first time the tip is wanted, by URL: as a
    // type named here it would be compiled, with the tip card, before the
    // window's first frame, which it is never part of.
    OnDemand {
        id: tip
        Component.onCompleted: setSource("ModelSelectionTipPopup.qml", { modelButton: modelButton, moreButton: moreButton })
    }
    // The bar's own, not the loaders': a loader with a property or a
    // function of its own is a type of its own, which the window's first
    // frame pays for (its property cache, its meta-object).
    readonly property bool tipOpened: tip.item !== null && tip.item.opened
    function closeTip() { if (tip.item) tip.item.close() }
    function loadTitleMenu() {
        titleMenu.setSource("ProviderModelSelectionMenu.qml", { objectName: "titleMenu", selectedModel: root.screen.model,
                                                                selectedProviderId: root.screen.selectedProviderId })
    }
    function loadConversationMenu() {
        conversationMenu.setSource("ConversationMenu.qml", { objectName: "conversationMenu",
                                                             conversationState: root.screen.conversationState })
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 10
        spacing: 10

        // The model's icon, 40 points round: its menu picks the model.
        Item {
            id: modelButton
            objectName: "modelMenuButton"
            visible: !root.inPopover
            Layout.preferredWidth: 40
            Layout.preferredHeight: 40
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: modelHover.hovered ? Theme.fillTertiary : "transparent"
            }
            ModelIconView {
                objectName: "titleModelIcon"
                anchors.centerIn: parent
                width: 26
                height: 26
                model: root.screen.model
            }
            function openMenu() {
                root.closeTip()
                if (!titleMenu.item)
                    root.loadTitleMenu()
                titleMenu.item.popup(modelButton, 0, modelButton.height + 4)
            }
            HoverHandler { id: modelHover; cursorShape: Qt.PointingHandCursor }
            TapHandler {
                enabled: root.appeared
                onTapped: modelButton.openMenu()
            }
            activeFocusOnTab: true
            readonly property real focusRingRadius: width / 2
            Keys.onTabPressed: event => {
                event.accepted = root.tipOpened
                if (root.tipOpened)
                    tip.item.closeButton.forceActiveFocus(Qt.TabFocusReason)
            }
            Accessible.role: Accessible.Button
            Accessible.name: root.screen.subtitle.length > 0 ? qsTr("Switch Model") + ", " + root.screen.subtitle
                                                              : qsTr("Switch Model")
            Accessible.onPressAction: if (root.appeared) modelButton.openMenu()
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            Text {
                objectName: "chatTitle"
                Layout.fillWidth: true
                text: root.screen.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: root.inPopover ? Theme.font(Theme.body.pixelSize, Font.Bold) : Theme.headline
                color: Theme.textPrimary
            }
            Text {
                objectName: "chatSubtitle"
                visible: !root.inPopover && text.length > 0
                Layout.fillWidth: true
                text: root.screen.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font: Theme.caption
                color: Theme.textSecondary
            }
        }

        Item {
            id: moreButton
            objectName: "conversationMenuButton"
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            Rectangle {
                anchors.fill: parent
                radius: 6
                color: moreHover.hovered ? Theme.fillTertiary : "transparent"
            }
            SymbolImage {
                anchors.centerIn: parent
                name: "ellipsis"
                size: 16
                color: Theme.textSecondary
            }
            function openMenu() {
                if (!conversationMenu.item)
                    root.loadConversationMenu()
                const menu = conversationMenu.item
                menu.popup(moreButton, moreButton.width - menu.width, moreButton.height + 4)
            }
            HoverHandler { id: moreHover }
            TapHandler {
                enabled: root.appeared
                onTapped: moreButton.openMenu()
            }
            activeFocusOnTab: true
            readonly property real focusRingRadius: 6
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("More")
            Accessible.onPressAction: if (root.appeared) moreButton.openMenu()
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: Theme.separator
    }

    // The menus are made when first asked for: opening a chat builds neither.
    // By URL, not by type, so that neither is compiled with the title bar.
    // Set with the state of the moment, then bound: the menu is made knowing its choice.
    Loader {
        id: titleMenu
        onLoaded: {
            item.selectedModel = Qt.binding(() => root.screen.model)
            item.selectedProviderId = Qt.binding(() => root.screen.selectedProviderId)
            item.picked.connect((providerId, model) => root.screen.selectModel(providerId, model))
        }
    }

    Loader {
        id: conversationMenu
        onLoaded: item.conversationState = Qt.binding(() => root.screen.conversationState)
    }
}
