#include "Velmora/VoiceInput/VoiceInputError.h"

#include <QCoreApplication>

namespace velmora {

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("VoiceInputError", source);
}

} // namespace

QString VoiceInputError::alertTitle() const
{
    switch (m_kind) {
    case Kind::recognitionError:
        return text("识别错误: ") + m_message;
    case Kind::audioEngineError:
        return text("音频错误: ") + m_message;
    case Kind::unknown:
        return text("错误: ") + m_message;
    case Kind::noMicrophonePermission:
        return text("需要麦克风权限");
    case Kind::noAccessibilityPermission:
        return text("需要辅助功能权限");
    }
    return untitled();
}

QString VoiceInputError::untitled()
{
    return text("需要权限");
}

} // namespace velmora
