import QtQuick
import Velmora.Onboarding
import Velmora.Onboarding.Gallery

// The acknowledgements as the Help menu shows them.
SheetFrame {
    sheetWidth: 640
    sheetHeight: 720
    AcknowledgementsScreen { anchors.fill: parent }
}
