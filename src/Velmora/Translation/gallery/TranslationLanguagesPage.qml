import QtQuick
import Velmora.Translation
import Velmora.Translation.Gallery

// The language page of the translation settings.
TranslationLanguageSettingsScreen {
    implicitWidth: 560
    implicitHeight: 900
    showsBack: false
    settings: TranslationSample.newLanguageSettings()
}
