import QtQuick
import Velmora.Onboarding
import Velmora.Onboarding.Gallery

// The onboarding sheet's translation page (its texts are Chinese in every language).
SheetFrame {
    sheetWidth: 520
    sheetHeight: 720
    OnboardingScreen {
        anchors.fill: parent
        Component.onCompleted: { for (let i = 0; i < startPage; ++i) model.next() }
        readonly property int startPage: 2
    }
}
