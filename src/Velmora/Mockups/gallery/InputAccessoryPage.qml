import QtQuick
import Velmora.Theme
import Velmora.Mockups

// The prompt-token study with the prompt "Prompt".
Rectangle {
    implicitWidth: editor.implicitWidth
    implicitHeight: editor.implicitHeight
    color: Theme.windowBackground
    InputAccessoryViewMockup { id: editor; width: implicitWidth; height: implicitHeight }
}
