import QtQuick
import Velmora.Onboarding
import Velmora.Onboarding.Gallery

// The API-key screen with a key pasted (hidden) and its check under way.
SheetFrame {
    sheetWidth: 600
    sheetHeight: 470
    ApiKeyWelcomeScreen {
        anchors.fill: parent
        model: OnboardingGallery.apiKeyWelcome("sk-proj-4f9a2c7e1b", true)
    }
}
