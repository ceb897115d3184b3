#pragma once

// Why a dictation failed, with the title its window's alert shows.

#include "Foundation/Error.h"

#include <QString>

namespace velmora {

class VoiceInputError : public Error {
public:
    enum class Kind { recognitionError, audioEngineError, unknown, noMicrophonePermission, noAccessibilityPermission };

    explicit VoiceInputError(Kind kind, QString message = {}) : Error(std::move(message)), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    QString message() const override { return m_message; }
    // The alert's title.
    QString alertTitle() const;
    // The title while no error is set.
    static QString untitled();
    bool isPermissionError() const
    {
        return m_kind == Kind::noMicrophonePermission || m_kind == Kind::noAccessibilityPermission;
    }

    friend bool operator==(const VoiceInputError &a, const VoiceInputError &b)
    {
        return a.m_kind == b.m_kind && a.m_message == b.m_message;
    }

private:
    Kind m_kind;
};

} // namespace velmora
