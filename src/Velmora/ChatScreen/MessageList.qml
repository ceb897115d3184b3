import QtQuick
import QtQuick.Controls
import Qt.labs.qmlmodels
import Velmora.Theme
import Velmora.ChatScreen

// The conversation's messages, oldest at the top, opened at the end. Only
// the rows in view (and a margin) exist. It follows a growing reply while it
// is scrolled to the bottom and lets go as soon as the user scrolls up; it
// pages back when the top comes near, carries out the store's scroll
// requests and offers a button back to the bottom.
Item {
    id: root

    required property ConversationScreenModel screen
    readonly property alias listView: list
    readonly property alias rows: rowModel
    // Whether growth of the content keeps the end in view.
    property alias stickToBottom: follower.stickToBottom
    // Set once the list has been opened at its end; scroll reports start then.
    property alias ready: follower.ready
    // True while the list scrolls itself; any other scroll is the user's.
    property alias adjusting: follower.adjusting
    // While a chat opens at its end, the rows of the cache above wait for
    // that end to be on screen: made first, between the frame of the chat
    // left and the one of its end, they took most of the time to show it.
    property alias holdingCache: follower.holdingCache

    // Follows the end as the content grows, tells the user's scrolls from
    // the list's own and reports the geometry, at no script cost per change.
    MessageListFollower {
        id: follower
        view: list
        rows: rowModel
        animating: scrollAnimation.running
        rowCache: root.rowCache
    }

    MessageListModel {
        id: rowModel
        conversationState: root.screen.conversationState
        onScrollRequested: (messageId, anchor, animated) => root.scrollToMessage(messageId, anchor, animated)
        // Before the view makes its first rows (it makes them when it lays
        // out, after the model has told it about them).
        onCountChanged: if (count > 0) root.makeRowsKnown()
        onModelReset: if (count > 0) root.openAtEnd()
        // The view makes rows for what lies within its cache above; rows
        // beyond it cost nothing until scrolled to.
        onPageInserted: Qt.callLater(root.finishPageBeyondCache)
    }

    // Each kind of row is a file of its own, made by URL: the files, and the
    // rendering views they use, compile when the list first has rows rather
    // than with the screen (an empty chat shows none of them). The
    // application compiles them on the engine's loading thread after its
    // first frame, so that the first chat opened finds them ready.
    function makeRowsKnown() {
        if (userRow.delegate)
            return
        userRow.delegate = Qt.createComponent("UserMessageRow.qml", root)
        assistantRow.delegate = Qt.createComponent("AssistantMessageRow.qml", root)
        separatorRow.delegate = Qt.createComponent("SeparatorRow.qml", root)
    }

    function finishPageBeyondCache() {
        list.forceLayout()
        if (list.contentY - list.originY > root.rowCache)
            rowModel.finishPage()
    }

    // The end of the content, the footer's space included.
    function atEnd() { return follower.atEnd() }
    function toEnd() { follower.toEnd() }

    // Set once the list has shown a chat and takes another.
    property bool shownBefore: false

    // Another chat: its rows open at their end.
    function restart() {
        // Drawn once the chat is taken, not at the platform's next tick.
        follower.drawSoon()
        shownBefore = true
        scrollAnimation.stop()
        ready = false
        stickToBottom = true
        holdingCache = true
    }

    function fillCacheAfterFrame() {
        const window = root.Window.window
        if (!window) {
            root.fillCache()
            return
        }
        // Emitted on this thread once the frame's rows are laid out, before
        // it is drawn; the cache comes after the drawing.
        const once = function() {
            window.afterAnimating.disconnect(once)
            Qt.callLater(root.fillCache)
        }
        window.afterAnimating.connect(once)
        window.update()
    }
    function fillCache() {
        if (!holdingCache)
            return
        holdingCache = false
        prepareAbove()
    }

    function openAtEnd() {
        ready = false
        Qt.callLater(root.showEnd)
    }
    // Straight to the end, before the view is drawn at its top.
    function showEnd() {
        if (ready || list.count === 0)
            return
        list.forceLayout()
        follower.toEndOfOpened()
        // The end was placed from the list's guess of the rows it had not
        // made: laid out with them, it is placed again before the frame.
        list.forceLayout()
        follower.toEndOfOpened()
        if (holdingCache)
            fillCacheAfterFrame()
        else
            prepareAbove()
        stickToBottom = true
        ready = true
        reportGeometry()
    }

    function prepareAbove() { follower.prepareAbove() }
    readonly property int rowCache: 1200

    function reportGeometry() { follower.reportGeometry() }

    function scrollToMessage(messageId, anchor, animated) {
        const index = rowModel.indexOf(messageId)
        if (index < 0)
            return
        const mode = anchor === MessageListModel.Bottom ? ListView.End
                   : anchor === MessageListModel.Top ? ListView.Beginning : ListView.Contain
        scrollAnimation.stop()
        // The newest row at the bottom is the end of the list, its spacing included.
        const place = function() {
            if (mode === ListView.End && index === list.count - 1) {
                root.toEnd()
            } else {
                root.adjusting = true
                list.positionViewAtIndex(index, mode)
                root.adjusting = false
            }
        }
        if (!animated || !ready) {
            place()
        } else {
            const from = list.contentY
            place()
            const to = list.contentY
            adjusting = true
            list.contentY = from
            adjusting = false
            scrollAnimation.from = from
            scrollAnimation.to = to
            scrollAnimation.start()
        }
        stickToBottom = atEnd()
        ready = true
    }

    function scrollToBottom() {
        if (list.count === 0)
            return
        stickToBottom = true
        const from = list.contentY
        toEnd()
        const to = list.contentY
        adjusting = true
        list.contentY = from
        adjusting = false
        scrollAnimation.from = from
        scrollAnimation.to = to
        scrollAnimation.start()
    }

    // Rows that come in above (an older page, a few rows a frame) or reach
    // their height late leave the rows in view where they are: the list
    // would push them down.
    ViewportAnchor {
        view: list
        active: root.ready && !root.stickToBottom
    }

    NumberAnimation {
        id: scrollAnimation
        target: list
        property: "contentY"
        duration: 350
        easing.type: Easing.OutCubic
        onStopped: {
            root.stickToBottom = root.atEnd()
            root.prepareAbove()
            root.reportGeometry()
        }
    }

    ListView {
        id: list
        objectName: "messageList"
        anchors.fill: parent
        model: rowModel
        clip: true
        // None while the chat opens at its end; the follower gives it rowCache
        // once that end is drawn.
        cacheBuffer: 0
        // Rows of one role are alike: a scrolled-out row's delegate shows the next one.
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        footer: Item { width: list.width; height: 20 }
        // One stop of the Tab order (while it has rows): the keyboard comes
        // in on a message in view, the arrow keys go from message to
        // message, Tab goes on to that message's actions. It stays one while
        // it has the keyboard: Qt refuses to take it from the focused item
        // (a chat opened empties the list before its rows come).
        activeFocusOnTab: count > 0 || activeFocus
        keyNavigationEnabled: true
        // The row the keyboard goes to comes into view; the list follows the
        // newest reply again only when the keyboard is on it.
        onCurrentIndexChanged: {
            if (!activeFocus || currentIndex < 0)
                return
            root.adjusting = true
            positionViewAtIndex(currentIndex, ListView.Contain)
            root.adjusting = false
            root.stickToBottom = currentIndex === count - 1 && root.atEnd()
        }

        // Scrolls, height and growth: MessageListFollower.
        onMovementStarted: root.stickToBottom = false
        onMovementEnded: root.stickToBottom = root.atEnd()
        // In a list already on screen the rows of the next chat are in the
        // view by now: it goes to their end before a frame shows their top.
        // A new list waits for its first layout (scroll reports would pass
        // through the positions of a view still taking its size).
        onCountChanged: {
            if (root.ready || count === 0)
                return
            if (root.shownBefore)
                root.showEnd()
            else
                root.openAtEnd()
        }

        delegate: DelegateChooser {
            role: "role"
            DelegateChoice { id: userRow; roleValue: "user" }
            DelegateChoice { id: assistantRow; roleValue: "assistant" }
            DelegateChoice { id: separatorRow; roleValue: "separator" }
        }
        // The screen, for the rows: they are files of their own.
        readonly property ConversationScreenModel screen: root.screen
    }

    // Back to the newest message, while content lies below the view.
    Item {
        id: toBottom
        objectName: "scrollToBottomButton"
        readonly property bool shown: root.screen.store ? root.screen.store.contentExceedBottomEdge : false
        width: 30
        height: 30
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 5
        opacity: shown ? 1 : 0
        scale: shown ? 1 : 0.00001
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }
        Behavior on scale { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: Theme.primaryBackground
            border.width: 1
            border.color: Theme.controlBorderColor
        }
        SymbolImage {
            anchors.centerIn: parent
            name: "arrow.down.circle.fill"
            size: 30
            color: Theme.textSecondary
        }
        TapHandler { onTapped: root.scrollToBottom() }
        activeFocusOnTab: true
        readonly property real focusRingRadius: width / 2
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Scroll to bottom")
        Accessible.onPressAction: root.scrollToBottom()
    }
}
