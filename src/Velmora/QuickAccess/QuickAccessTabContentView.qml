import QtQuick
import QtQuick.Layouts
import Velmora.Theme
import Velmora.QuickAccess

// The primary model's answer of one tab on a tinted box: the grammar result
// on the grammar tab, the answer card on the others; nothing before the
// primary model has been asked.
Item {
    id: root

    property QuickAccessTabSession session
    readonly property QuickAccessAnswer answer: session ? session.primaryAnswer : null
    readonly property bool shown: answer !== null && answer.present

    objectName: "quickAccessTabContent"
    implicitHeight: shown ? box.implicitHeight : 0
    visible: shown

    QuickAccessTint {
        id: box
        width: root.width
        implicitHeight: loader.implicitHeight + 20
        radius: 12

        Loader {
            id: loader
            x: 10
            y: 10
            width: parent.width - 20
            active: root.shown
            sourceComponent: root.session && root.session.tab === "grammarCheck" ? grammar : card
        }
    }

    Component {
        id: grammar
        GrammarResultView {
            answer: root.answer
        }
    }
    Component {
        id: card
        QuickAccessResultView {
            answer: root.answer
        }
    }
}
