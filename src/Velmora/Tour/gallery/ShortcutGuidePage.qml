import QtQuick
import Velmora.Tour
import Velmora.Tour.Gallery

// The desktop-shortcut guide as a sheet, with a Chinese sample shortcut.
SheetHost {
    id: host
    sheetWidth: 560
    sheetHeight: 620
    reopenText: "Show the Guide"
    sheet: Component {
        ShortcutSupportScreen {
            title: "翻译成英文"
            prompt: "把我说的话翻译成英文"
            onDismissed: host.open = false
        }
    }
}
