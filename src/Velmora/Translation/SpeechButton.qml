import QtQuick
import QtQuick.Controls
import Velmora.Theme
import Velmora.Translation

// Reads a text aloud in its language with the system voice; a second click
// pauses, a third resumes. The symbol follows what the voice really does.
// Without a system voice in this build the button is disabled and says so.
AbstractButton {
    id: root

    property string speechText
    property string languageIdentifier
    property color foregroundColor: Theme.textTertiary
    readonly property SpeechSynthesizer speechModel: synthesizer

    implicitWidth: 28
    implicitHeight: 24
    hoverEnabled: true
    enabled: synthesizer.available
    Accessible.name: synthesizer.stateDescription + TranslationLanguages.name(root.languageIdentifier)
    onClicked: synthesizer.speak(root.speechText, root.languageIdentifier)

    SpeechSynthesizer { id: synthesizer }

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: synthesizer.iconName
            size: 16
            color: root.foregroundColor
            opacity: root.enabled ? 1 : 0.4
        }
    }
    background: Item {}

    // A disabled control takes no hover: the tip shows over a hover area of its own.
    HoverHandler { id: hover; enabled: !synthesizer.available }
    ToolTip.visible: hover.hovered && !synthesizer.available
    ToolTip.delay: 400
    ToolTip.text: synthesizer.unavailableReason
}
