import QtQuick
import QtQuick.Controls
import Velmora.Theme

// How to give dictation what it needs on this desktop: the accessibility bus
// (to type into other applications), a microphone, and a shortcut the session
// can hear. Opened by "Open Settings" of the dictation window and the
// permission rows.
ApplicationWindow {
    id: window

    // "accessibility" or "microphone": the section shown first.
    property string section: "accessibility"

    title: qsTr("Voice Input Help")
    width: 480
    height: 540
    minimumWidth: 380
    minimumHeight: 300
    color: Theme.windowBackground

    VoiceInputHelpView {
        anchors.fill: parent
        section: window.section
        onCloseRequested: window.close()
    }
}
