import QtQuick
import QtQuick.Window
import Velmora.Theme
import Velmora.MessageRendering

// Styled text, selectable and not editable, laid out at its width. Links
// open in the desktop's handler when they are http, https or mailto.
TextEdit {
    id: edit

    // A StyledText: a block of MessageBlockModel, or MessageText.plain(...).
    property var styledText

    readOnly: true
    selectByMouse: true
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    color: Theme.textPrimary
    selectionColor: Theme.selection
    selectedTextColor: Theme.textPrimary
    onLinkActivated: link => MessageText.openLink(link)

    StyledTextBinder {
        document: edit.textDocument
        text: edit.styledText
        textColor: Theme.textPrimary
        labelColor: Theme.textPrimary
        linkColor: Theme.link
        secondaryColor: Theme.textSecondary
        tableBorderColor: Theme.textQuaternary
        dark: Theme.dark
        devicePixelRatio: Screen.devicePixelRatio
        fontFamily: Theme.fontFamily
        monoFontFamily: Theme.monoFontFamily
    }

    HoverHandler {
        cursorShape: edit.hoveredLink.length > 0 ? Qt.PointingHandCursor : Qt.IBeamCursor
    }
}
