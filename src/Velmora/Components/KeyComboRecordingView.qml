import QtQuick
import QtQuick.Templates as T
import Velmora.Theme
import Velmora.Components

// Records one key combination for a global shortcut. Click it, then press
// the combination (Ctrl, Alt or Super with a key, a function key, or one
// modifier twice); Escape stops, Backspace clears. The clear button shows
// only while a combination is set. Every recorded or cleared combination is
// handed to didChange (its text, empty for none).
T.Control {
    id: root

    property string keyCombo
    property color tint: Theme.accentColor
    property real cornerRadius: 8
    readonly property alias recorder: recorder

    signal didChange(string keyCombo)

    implicitWidth: 180
    implicitHeight: 28
    focusPolicy: Qt.StrongFocus
    Accessible.name: qsTr("Shortcut")
    Accessible.role: Accessible.Button

    KeyComboRecorder {
        id: recorder
        keyCombo: root.keyCombo
        onDidChange: (combo) => root.didChange(combo)
    }

    onActiveFocusChanged: if (!activeFocus) recorder.stopRecording()
    Keys.onPressed: (event) => { event.accepted = recorder.keyPressed(event.key, event.modifiers) }
    Keys.onReleased: (event) => { recorder.keyReleased(event.key, event.modifiers); event.accepted = recorder.recording }

    function toggleRecording() {
        root.forceActiveFocus()
        recorder.recording ? recorder.stopRecording() : recorder.startRecording()
    }
    Accessible.onPressAction: toggleRecording()
    TapHandler { onTapped: root.toggleRecording() }

    background: Rectangle {
        radius: root.cornerRadius
        color: Theme.controlBackground
        border.width: recorder.recording || root.activeFocus ? 1.5 : 1
        border.color: recorder.recording ? root.tint : Theme.controlBorderColor
    }

    contentItem: Item {
        Text {
            textFormat: Text.PlainText
            objectName: "comboText"
            anchors.left: parent.left
            anchors.right: clearButton.visible ? clearButton.left : parent.right
            anchors.leftMargin: 10
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            font: Theme.body
            text: recorder.displayText.length > 0 ? recorder.displayText
                  : recorder.recording ? qsTr("Type shortcut") : qsTr("Record Shortcut")
            color: recorder.recording ? root.tint
                   : recorder.displayText.length > 0 ? Theme.textPrimary : Theme.placeholderText
        }
        T.Button {
            id: clearButton
            objectName: "clearButton"
            visible: recorder.showsClearButton
            anchors.right: parent.right
            anchors.rightMargin: 4
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 20
            implicitHeight: 20
            focusPolicy: Qt.TabFocus
            Accessible.name: qsTr("Clear")
            onClicked: recorder.clear()
            contentItem: Item { SymbolImage { anchors.centerIn: parent; name: "xmark.circle.fill"; size: 14; color: Theme.textTertiary } }
            background: Item {}
        }
    }
}
