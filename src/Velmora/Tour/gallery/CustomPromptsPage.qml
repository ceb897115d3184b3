import QtQuick
import Velmora.Theme
import Velmora.Tour

// Page 2 of the tour alone: the sliding sample prompts.
Rectangle {
    implicitWidth: 760
    implicitHeight: 420
    color: Theme.primaryBackground
    clip: true
    CustomPromptsView { width: parent.width }
}
