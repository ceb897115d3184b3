import QtQuick
import QtQuick.Controls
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
    onWantsTipChanged: if (wantsTip) tip.open()
    Popup {
        id: tip
        objectName: "modelSelectionTip"
        parent: modelButton
        x: 0
        y: modelButton.height + 6
        padding: 0
        // Not on Escape: an open popup that Escape closes takes the window's
        // key sequences (Ctrl+Q, Ctrl+,) for itself, and this one stays open
        // while the user works around it.
        closePolicy: Popup.CloseOnPressOutsideParent
        background: null
        // Named; it leaves the keyboard where it is.
        SheetFocus { popup: tip; keepsKeyboard: false; name: qsTr("Switch Model") }
        contentItem: Item {
            implicitWidth: card.implicitWidth
            implicitHeight: card.implicitHeight + 7
            // The arrow on the top edge, over the button's centre.
            Canvas {
                id: arrow
                z: 1
                x: modelButton.width / 2 - width / 2
                width: 16
                height: 8
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.beginPath()
                    ctx.moveTo(0, height)
                    ctx.lineTo(width / 2, 0.5)
                    ctx.lineTo(width, height)
                    ctx.closePath()
                    ctx.fillStyle = Theme.primaryBackground
                    ctx.fill()
                    ctx.strokeStyle = Theme.controlBorderColor
                    ctx.lineWidth = 1
                    ctx.beginPath()
                    ctx.moveTo(0, height)
                    ctx.lineTo(width / 2, 0.5)
                    ctx.lineTo(width, height)
                    ctx.stroke()
                }
                Connections {
                    target: Theme
                    function onChanged() { arrow.requestPaint() }
                }
            }
            ModelSelectionTip {
                id: card
                y: 7
                width: 300
                // The tip stands between the model button and the title in
                // the Tab order while it shows.
                tabBefore: modelButton
                tabAfter: moreButton
                onDismissed: {
                    TipCenter.invalidate("ModelSelectionTip")
                    tip.close()
                }
            }
        }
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
                tip.close()
                titleMenu.active = true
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
                event.accepted = tip.opened
                if (tip.opened)
                    card.closeButton.forceActiveFocus(Qt.TabFocusReason)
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
                conversationMenu.active = true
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
    Loader {
        id: titleMenu
        active: false
        sourceComponent: ProviderModelSelectionMenu {
            objectName: "titleMenu"
            selectedModel: root.screen.model
            selectedProviderId: root.screen.selectedProviderId
            onPicked: (providerId, model) => root.screen.selectModel(providerId, model)
        }
    }

    Loader {
        id: conversationMenu
        active: false
        sourceComponent: ConversationMenu {
            objectName: "conversationMenu"
            conversationState: root.screen.conversationState
        }
    }
}
