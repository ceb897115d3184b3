import QtQuick
import Velmora.Onboarding
import Velmora.Onboarding.Gallery

// The help page for a reader of any other language: the link examples.
SheetFrame {
    sheetWidth: 560
    sheetHeight: 400
    HelpScreen {
        anchors.fill: parent
        model: HelpScreenModel { preferredLanguages: ["en-US"] }
    }
}
