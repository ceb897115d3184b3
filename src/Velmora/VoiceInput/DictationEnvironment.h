#pragma once

// What a dictation reaches outside itself, handed in so that tests can give
// it a scripted microphone, recognizer and text field: the capture engine,
// the recognizer choice, the field the text goes to, the
// clipboard and the accessibility check. application() is the real one.

#include "DesktopIntegration/CheckedWrite.h"
#include "Velmora/Speech/ObservableAudioEngine.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"
#include "Velmora/VoiceInput/VoiceInputError.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

struct DictationEnvironment {
    std::function<std::unique_ptr<ObservableAudioEngine>()> makeAudioEngine;
    // The recognizer for a model, its provider and a language; throws when none can be made.
    std::function<std::unique_ptr<TranscriptionPipelineProtocol>(const QString &model, std::optional<QUuid> providerId,
                                                                 const QString &language)>
        makeRecognizer;
    // Whether the recognizer chosen for the model can transcribe a recording (a retry).
    std::function<bool(const QString &model, std::optional<QUuid> providerId)> canTranscribeFiles;
    // The field that has the keyboard focus now, to write the text into later
    // (see CheckedWrite); null when nothing can write anywhere.
    std::function<std::shared_ptr<WriteTarget>()> focusedField;
    // Puts the transcript on the clipboard as plain text.
    std::function<void(const QString &)> setClipboardText;
    // Asks for the accessibility permission; whether the application has it.
    std::function<bool()> requestAccessibility;
    // Whether a microphone is there to record from.
    std::function<bool()> hasMicrophone;
    // Shows how to give the permission (the settings help).
    std::function<void(VoiceInputError::Kind)> openPermissionHelp;

    static DictationEnvironment application();
    // How the application shows its permission help; installed at launch.
    static std::function<void(VoiceInputError::Kind)> &permissionHelpOpener();
};

} // namespace velmora
