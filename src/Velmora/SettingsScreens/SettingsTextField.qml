import QtQuick
import QtQuick.Controls
import Velmora.Theme

// A borderless text field on a rounded background of the window's colour:
// no label, 10 points above and below the text, 15 to its sides.
TextField {
    id: control

    topPadding: 10
    bottomPadding: 10
    leftPadding: 15
    rightPadding: 15
    font: Theme.body
    color: Theme.textPrimary
    placeholderTextColor: Theme.placeholderText
    selectionColor: Theme.selection
    selectedTextColor: Theme.textPrimary
    // What a screen reader calls the field (it has no label of its own).
    Accessible.name: placeholderText

    background: Rectangle {
        objectName: "fieldBackground"
        radius: 10
        color: Theme.windowBackground
    }
}
