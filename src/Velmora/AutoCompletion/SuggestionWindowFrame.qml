import QtQuick
import QtQuick.Window
import Velmora.Theme
import Velmora.AutoCompletion

// The floating window of the suggestions: above other windows, never taking
// the focus from the application the user types in.
Window {
    id: frame

    property SuggestionWindowModel model

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint | Qt.WindowDoesNotAcceptFocus
    color: Theme.secondaryBackground
    width: 400
    height: content.implicitHeight

    SuggestionWindow {
        id: content
        anchors.fill: parent
        model: frame.model
    }
}
