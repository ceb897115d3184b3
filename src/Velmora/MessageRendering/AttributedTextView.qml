import QtQuick
import QtQuick.Window
import Velmora.Theme
import Velmora.MessageRendering

// Styled text, selectable and not editable, laid out at its width. Links
// open in the desktop's handler when they are http, https or mailto; the
// binder gives the view hover (the pointing hand) only while it shows one.
TextEdit {
    id: edit

    // A StyledText (MessageText.plain(...)), or a block of a
    // MessageBlockModel given as the model and the block's row: a block's
    // text is read in C++ and never held by the script engine.
    property var styledText
    property MessageBlockModel blocks: null
    property int block: -1
    // A growing text still being shown, a piece per frame (for test and
    // screenshot hosts, which wait for it).
    readonly property bool pendingContent: binder.revealing
    // Or a plain text in the body font at fontSize: a model's (source),
    // followed in C++ and cut as it grows past growingTextLimit characters
    // like a block, or one given whole (plainText); with a trailer after it.
    property MessageTextSource source: null
    property string plainText
    property bool plain: false
    property real fontSize: 14
    property real lineSpacing: 4
    property string trailer
    property int growingTextLimit: 1600
    readonly property bool hasText: binder.hasText
    // Goes up each time the document takes a new text.
    readonly property alias revision: binder.revision
    // The whole text, without its styles (and without a plain text's trailer).
    function wholeText() { return binder.plainText() }

    readOnly: true
    selectByMouse: true
    // Read through its text, which the bridge takes from the document.
    Accessible.role: Accessible.StaticText
    textFormat: TextEdit.RichText
    wrapMode: TextEdit.Wrap
    color: Theme.textPrimary
    selectionColor: Theme.selection
    selectedTextColor: Theme.textPrimary
    onLinkActivated: link => MessageText.openLink(link)

    // A block that grows long shows its start in views above its growing
    // end, which alone is drawn again at each refresh; only those near the
    // screen are made.
    topPadding: heads.height

    TextHeadColumn {
        id: heads
        objectName: "heads"
        width: edit.width
        model: binder.heads

        delegate: Component {
            TextEdit {
                id: head
                required property int index
                // The view kept ready for the next move shows nothing yet.
                visible: headBinder.headShown
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.RichText
                wrapMode: TextEdit.Wrap
                color: edit.color
                horizontalAlignment: edit.horizontalAlignment
                selectionColor: edit.selectionColor
                selectedTextColor: edit.selectedTextColor
                onLinkActivated: link => MessageText.openLink(link)

                StyledTextBinder {
                    id: headBinder
                    document: head.textDocument
                    headOf: binder
                    head: head.index
                    textColor: binder.textColor
                    labelColor: binder.labelColor
                    linkColor: binder.linkColor
                    secondaryColor: binder.secondaryColor
                    tableBorderColor: binder.tableBorderColor
                    dark: binder.dark
                    devicePixelRatio: binder.devicePixelRatio
                    fontFamily: binder.fontFamily
                    monoFontFamily: binder.monoFontFamily
                }
            }
        }
    }

    StyledTextBinder {
        id: binder
        document: edit.textDocument
        blocks: edit.blocks
        block: edit.block
        text: edit.styledText
        cutsGrowingText: edit.blocks !== null || edit.plain
        growingTextLimit: edit.growingTextLimit
        textColor: edit.color
        labelColor: Theme.textPrimary
        linkColor: Theme.link
        secondaryColor: Theme.textSecondary
        tableBorderColor: Theme.textQuaternary
        dark: Theme.dark
        devicePixelRatio: Screen.devicePixelRatio
        fontFamily: Theme.fontFamily
        monoFontFamily: Theme.monoFontFamily
    }
    // Set only for a plain text: the binder then leaves styledText alone.
    Binding { when: edit.plain; target: binder; property: "fontSize"; value: edit.fontSize; restoreMode: Binding.RestoreNone }
    Binding { when: edit.plain; target: binder; property: "lineSpacing"; value: edit.lineSpacing; restoreMode: Binding.RestoreNone }
    Binding { when: edit.plain; target: binder; property: "trailer"; value: edit.trailer; restoreMode: Binding.RestoreNone }
    Binding { when: edit.plain; target: binder; property: "plain"; value: edit.plainText; restoreMode: Binding.RestoreNone }
    Binding { when: edit.plain; target: binder; property: "source"; value: edit.source; restoreMode: Binding.RestoreNone }
}
