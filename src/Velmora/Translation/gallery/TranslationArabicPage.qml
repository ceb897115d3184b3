import QtQuick
import Velmora.Translation
import Velmora.Translation.Gallery

// Two translations into Arabic, laid out right to left.
TranslationScreen {
    implicitWidth: 820
    implicitHeight: 600
    viewModel: TranslationSample.newViewModel("arabic")
}
