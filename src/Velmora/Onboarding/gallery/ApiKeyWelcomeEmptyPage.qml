import QtQuick
import Velmora.Onboarding
import Velmora.Onboarding.Gallery

// The API-key screen as it opens.
SheetFrame {
    sheetWidth: 600
    sheetHeight: 470
    ApiKeyWelcomeScreen {
        anchors.fill: parent
        model: OnboardingGallery.apiKeyWelcome("", false)
    }
}
