import QtQuick
import Velmora.Onboarding
import Velmora.Onboarding.Gallery

// The help page for a reader who prefers Chinese: its three questions, in
// the interface's language.
SheetFrame {
    sheetWidth: 560
    sheetHeight: 560
    HelpScreen {
        anchors.fill: parent
        model: HelpScreenModel { preferredLanguages: ["zh-Hans-CN", "en-US"] }
    }
}
