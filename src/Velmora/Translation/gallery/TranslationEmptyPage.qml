import QtQuick
import Velmora.Translation
import Velmora.Translation.Gallery

// The translation screen as it first opens, in the menu-bar popover's size.
TranslationScreen {
    implicitWidth: 620
    implicitHeight: 500
    inPopover: true
    viewModel: TranslationSample.newViewModel("empty")
}
