/*
 * Builds the title of a dictation alert from the kind of failure: recognition, audio and unknown
 * errors put the message in place of %1, while the two permission kinds have a fixed title and
 * leave the message out.
 */
#include "Velmora/VoiceInput/VoiceInputError.h"

#include <QCoreApplication>

namespace velmora {

QString VoiceInputError::alertTitle() const
{
    switch (m_kind) {
    case Kind::recognitionError:
        return QCoreApplication::translate("VoiceInputError", "Recognition error: %1").arg(m_message);
    case Kind::audioEngineError:
        return QCoreApplication::translate("VoiceInputError", "Audio error: %1").arg(m_message);
    case Kind::unknown:
        return QCoreApplication::translate("VoiceInputError", "Error: %1").arg(m_message);
    case Kind::noMicrophonePermission:
        return QCoreApplication::translate("VoiceInputError", "Microphone access required");
    case Kind::noAccessibilityPermission:
        return QCoreApplication::translate("VoiceInputError", "Accessibility access required");
    }
    // Reached only by a value outside the enum, since each Kind returns above.
    return untitled();
}

QString VoiceInputError::untitled()
{
    return QCoreApplication::translate("VoiceInputError", "Permission required");
}

} // namespace velmora
