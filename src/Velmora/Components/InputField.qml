import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Components

// The kit's one-line text field: body text in the control outline, the
// outline turning to the accent colour while the field has the focus.
TextField {
    id: control

    implicitHeight: 30
    leftPadding: 10
    rightPadding: 10
    topPadding: 6
    bottomPadding: 6
    font: Theme.body
    color: Theme.textPrimary
    placeholderTextColor: Theme.placeholderText
    selectionColor: Theme.selection
    selectedTextColor: Theme.textPrimary
    verticalAlignment: TextInput.AlignVCenter
    passwordCharacter: "\u2022"
    // The label of the form row the field is in (FormField sets it).
    property string fieldLabel
    // What a screen reader calls the field: its label, else its placeholder,
    // unless the field is given a name of its own.
    Accessible.name: fieldLabel.length > 0 ? fieldLabel : placeholderText
    // The outline shows the focus: no ring around it.
    readonly property bool ownsFocusIndicator: true

    // The text as the model holds it: the field shows it, and says edited()
    // whenever its text comes to differ from it, whatever changed it (typing,
    // a paste, an undo, or a screen reader setting it over the accessibility
    // bus, which textEdited() does not report). The model's own changes come
    // back through value and are not said again, so a handler that stores
    // text into the model stores each change once.
    property string value
    signal edited()
    text: value
    onTextChanged: if (text !== value) edited()

    background: ControlOutline {
        border.color: control.activeFocus ? Theme.accentColor : Theme.controlBorderColor
        border.width: control.activeFocus ? 1.5 : 1
    }
}
