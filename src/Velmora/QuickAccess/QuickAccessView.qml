import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Velmora.Theme
import Velmora.Components
import Velmora.ChatScreen
import Velmora.QuickAccess

// Everything inside the quick-access panel: the input box with its send
// button, the tab bar with the model menu, and the selected tab's answer.
// Dragging on the free space moves the window.
Item {
    id: root

    property QuickAccessState quickAccessState
    property QuickAccessSettings settings: QuickAccessSettings
    readonly property QuickAccessTabSession session: quickAccessState ? quickAccessState.currentSession : null
    readonly property alias field: field
    // The tallest the view gets; taller content scrolls inside it.
    readonly property real maximumHeight: 500
    readonly property real padding: 16

    objectName: "quickAccessView"
    implicitWidth: 450
    implicitHeight: Math.min(maximumHeight, column.implicitHeight + 2 * padding)

    function send() {
        if (quickAccessState)
            quickAccessState.runSelectedTab()
    }
    function closeMenus() {
        models.dismiss()
        tabBar.closeMenus()
    }
    function ensureSelectedTabIsVisible() {
        if (quickAccessState)
            quickAccessState.ensureSelectedTabIsVisible(settings.visibleTabs)
    }

    Component.onCompleted: ensureSelectedTabIsVisible()
    // Each showing brings a state of its own, with its own text.
    onQuickAccessStateChanged: {
        field.text = quickAccessState ? quickAccessState.sourceText : ""
        ensureSelectedTabIsVisible()
    }
    Connections {
        target: root.settings
        function onChanged() { root.ensureSelectedTabIsVisible() }
    }
    // A model no provider serves: its card says so, and its menu offers the others.
    Connections {
        target: root.session
        function onPrimaryModelMissing() { Qt.callLater(modelButton.openMenu) }
    }
    Connections {
        target: root.quickAccessState
        // Back into the field after the tab bar took the click.
        function onSelectedTabChanged() { Qt.callLater(() => { if (root.quickAccessState) field.isFocused = true }) }
        function onSourceTextChanged() {
            if (field.text !== root.quickAccessState.sourceText)
                field.text = root.quickAccessState.sourceText
        }
    }

    // Moves the borderless window by the pointer's movement.
    MouseArea {
        id: dragRegion
        objectName: "dragRegion"
        anchors.fill: parent
        property point pressedAt
        property point windowAt
        onPressed: mouse => {
            const window = root.Window.window
            if (!window)
                return
            pressedAt = mapToGlobal(mouse.x, mouse.y)
            windowAt = Qt.point(window.x, window.y)
        }
        onPositionChanged: mouse => {
            const window = root.Window.window
            if (!window || !pressed)
                return
            const now = mapToGlobal(mouse.x, mouse.y)
            window.x = windowAt.x + now.x - pressedAt.x
            window.y = windowAt.y + now.y - pressedAt.y
        }
    }

    Flickable {
        id: scroller
        objectName: "quickAccessScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * root.padding
        boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
        interactive: contentHeight > height
        clip: true

        ColumnLayout {
            id: column
            x: root.padding
            y: root.padding
            width: scroller.width - 2 * root.padding
            spacing: 15

            // The input box.
            QuickAccessTint {
                objectName: "inputBox"
                Layout.fillWidth: true
                radius: 12
                implicitHeight: Math.max(field.implicitHeight, sendButton.implicitHeight)

                RowLayout {
                    anchors.fill: parent
                    spacing: 8

                    AutoGrowingTextField {
                        id: field
                        objectName: "quickAccessField"
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignVCenter
                        // Kept in step both ways below: the field's own edits replace a binding.
                        onTextChanged: if (root.quickAccessState && root.quickAccessState.sourceText !== text) root.quickAccessState.sourceText = text
                        placeholder: root.quickAccessState ? root.settings.tabPlaceholder(root.quickAccessState.selectedTab) : ""
                        font: Theme.body
                        reserveLines: 1
                        maxGrowLines: 5
                        insetTop: 15
                        insetBottom: 15
                        insetLeading: 15
                        insetTrailing: 0
                        submitKey: KitGeometry.Enter
                        onSubmitted: root.send()
                        Component.onCompleted: isFocused = true
                    }

                    AbstractButton {
                        id: sendButton
                        objectName: "sendButton"
                        Layout.alignment: Qt.AlignVCenter
                        focusPolicy: Qt.TabFocus
                        leftPadding: 10
                        rightPadding: 10
                        topPadding: 5
                        bottomPadding: 5
                        enabled: root.session !== null && !root.session.isRunning
                        Accessible.name: qsTr("Send")
                        onClicked: root.send()
                        contentItem: SymbolImage {
                            name: "arrow.up.circle.fill"
                            size: 24
                            color: Theme.primaryForegroundColor
                            opacity: sendButton.enabled ? 1 : 0.4
                        }
                        background: null
                    }
                }
            }

            // The tabs and the model menu.
            RowLayout {
                Layout.fillWidth: true
                spacing: 5

                QuickAccessTabBar {
                    id: tabBar
                    tabs: root.settings.visibleTabs
                    settings: root.settings
                    selectedTab: root.quickAccessState ? root.quickAccessState.selectedTab : ""
                    targetLanguage: root.quickAccessState ? root.quickAccessState.translateSession.targetLanguage : ""
                    onTabChosen: tab => root.quickAccessState.selectedTab = tab
                    onLanguageChosen: language => root.quickAccessState.chooseTargetLanguage(language)
                    onMenuClosed: field.isFocused = true
                }
                Item { Layout.fillWidth: true }
                AbstractButton {
                    id: modelButton
                    objectName: "modelButton"
                    focusPolicy: Qt.TabFocus
                    Layout.maximumWidth: column.width - tabBar.implicitWidth - 10
                    implicitWidth: modelRow.implicitWidth
                    implicitHeight: Math.max(26, modelRow.implicitHeight)
                    Accessible.name: modelName.text
                    onClicked: openMenu()
                    function openMenu() { models.popup(modelButton, modelButton.width - models.width, modelButton.height + 4) }
                    contentItem: Item {}
                    background: null

                    RowLayout {
                        id: modelRow
                        anchors.fill: parent
                        spacing: 4
                        Text {
                            id: modelName
                            objectName: "modelName"
                            Layout.fillWidth: true
                            text: root.session ? ModelBadges.displayName(root.session.primaryModelName) : ""
                            textFormat: Text.PlainText
                            font: Theme.body
                            color: modelButton.hovered ? Theme.textPrimary : Theme.textSecondary
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            horizontalAlignment: Text.AlignRight
                        }
                        SymbolImage {
                            name: "chevron.up.chevron.down"
                            size: 10
                            color: Theme.textSecondary
                        }
                    }

                    ProviderModelSelectionMenu {
                        id: models
                        objectName: "primaryModelMenu"
                        // A closed menu leaves the keyboard nowhere: back to the field.
                        onClosed: field.isFocused = true
                        selectedModel: root.session ? root.session.primaryModelName : ""
                        selectedProviderId: root.session ? root.session.primaryProviderId : ""
                        onPicked: (providerId, model) => root.quickAccessState.choosePrimaryModel(providerId, model)
                    }
                }
            }

            // The answer, from the first run of the tab on.
            QuickAccessTabContentView {
                objectName: "answers"
                Layout.fillWidth: true
                Layout.topMargin: root.padding
                visible: root.session !== null && root.session.hasResponses && shown
                session: root.session
            }
        }
    }
}
