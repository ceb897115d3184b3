import QtQuick
import Velmora.Onboarding
import Velmora.Onboarding.Gallery

// The first-run sheet of a profile with nothing configured.
SheetFrame {
    WelcomeStack { anchors.fill: parent }
}
