import QtQuick
import Velmora.Tour
import Velmora.Tour.Gallery

// The feature tour as a sheet, on its first page; Continue on its last page
// closes it.
SheetHost {
    id: host
    sheetWidth: 760
    sheetHeight: 720
    reopenText: "Show the Tour"
    sheet: Component { IntroductionScreen { onFinished: host.open = false } }
}
