// The dialog frame of KDE's desktop portal as the tests' session shows it:
// Plasma's own (with its look-and-feel package) needs a whole Plasma
// installation. It has the same properties and signals the portal's dialogs
// use, shows their content with OK and Cancel, and takes Return as OK and
// Escape as Cancel, so a test answers the portal's question with keys, as a
// person at the keyboard would.
import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import QtQuick.Window 2.15

Window {
    id: root

    title: mainText
    property string mainText: title
    property string subtitle: ""
    property string iconName: ""
    property list<QtObject> actions
    default property Item mainItem
    readonly property DialogButtonBox dialogButtonBox: buttons
    property alias standardButtons: buttons.standardButtons
    property bool acceptable: true
    property int layout: Qt.Horizontal

    signal accept()
    signal reject()
    property bool accepted: false
    onAccept: {
        console.warn("velmora-tests: the portal was answered")
        accepted = true
        close()
    }
    onReject: {
        console.warn("velmora-tests: the portal was answered")
        close()
    }
    onVisibleChanged: {
        // The tests wait for this line in the portal's log before they answer.
        if (visible)
            console.warn("velmora-tests: the portal asks: " + root.mainText)
        if (!visible && !accepted)
            root.reject()
    }

    function present() {
        root.show()
        root.requestActivate()
    }

    width: 480
    height: 240
    visible: false

    Item {
        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: if (root.acceptable) root.accept()
        Keys.onEnterPressed: if (root.acceptable) root.accept()
        Keys.onEscapePressed: root.reject()

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 12
            Label {
                text: root.mainText
                font.bold: true
            }
            Label {
                text: root.subtitle
                wrapMode: Text.WordWrap
                Layout.fillWidth: true
            }
            Item {
                id: content
                Layout.fillWidth: true
                Layout.fillHeight: true
                children: root.mainItem ? [root.mainItem] : []
            }
            DialogButtonBox {
                id: buttons
                Layout.fillWidth: true
                onAccepted: root.accept()
                onRejected: root.reject()
            }
        }
    }
}
