import QtQuick
import Velmora.Tour
import Velmora.Tour.Gallery

// The desktop-shortcut guide as a sheet, with a sample shortcut in the
// interface's language (in Chinese, a title and a prompt to quote).
SheetHost {
    id: host
    sheetWidth: 560
    sheetHeight: 620
    reopenText: "Show the Guide"
    sheet: Component {
        ShortcutSupportScreen {
            title: qsTr("Into English")
            prompt: qsTr("Translate what I say into English")
            onDismissed: host.open = false
        }
    }
}
