import QtQuick
import Velmora.Theme

// Text the user may select and copy by hand (a command, a link, a token):
// read-only, wrapping anywhere, monospaced footnote by default.
TextEdit {
    readOnly: true
    selectByMouse: true
    persistentSelection: false
    wrapMode: TextEdit.WrapAnywhere
    font: Theme.monoFont(Theme.footnote.pixelSize)
    color: Theme.textSecondary
    selectionColor: Theme.selection
    selectedTextColor: Theme.textPrimary
    activeFocusOnPress: true
}
