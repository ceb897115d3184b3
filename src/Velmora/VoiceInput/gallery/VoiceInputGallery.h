#pragma once

// The voice-input gallery's data: dictations in each phase of their window,
// with levels, text and failures, and settings pages over suites and provider
// lists of their own (never the user's), asking no recognizer.

#include "Velmora/VoiceInput/VoiceInputSettingsScreenModel.h"
#include "Velmora/VoiceInput/VoiceInputState.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora::gallery {

class VoiceInputGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit VoiceInputGallery(QObject *parent = nullptr);
    ~VoiceInputGallery() override;

    // "recording", "silent", "uploading", "transcripting", "longText", "error",
    // "errorWithRecording", "accessibility", "notLanded" (a text no road wrote),
    // "unchecked" (pasted where nothing can be read back).
    Q_INVOKABLE velmora::VoiceInputState *dictation(const QString &scene);
    // "defaults" (two transcription providers), "onDevice" (its row chosen), "noProviders".
    Q_INVOKABLE velmora::VoiceInputSettingsScreenModel *settings(const QString &scene);

private:
    struct Scenes;
    std::unique_ptr<Scenes> m_scenes;
};

} // namespace velmora::gallery
