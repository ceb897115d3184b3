import QtQuick
import Velmora.Translation
import Velmora.Translation.Gallery

// The translation screen with answers of several lengths and a failed one.
TranslationScreen {
    implicitWidth: 900
    implicitHeight: 760
    viewModel: TranslationSample.newViewModel("results")
}
