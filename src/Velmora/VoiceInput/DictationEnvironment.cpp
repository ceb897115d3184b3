/*
 * Connects a dictation to the real microphone, recognizers, focused field, clipboard and
 * permission checks. application() fills each hook with a lambda that does its work only when
 * called, so building the environment touches no device.
 */
#include "Velmora/VoiceInput/DictationEnvironment.h"

#include "DesktopIntegration/AccessibilityHelper.h"
#include "Velmora/Speech/VoiceModule.h"
#include "Velmora/VoiceInput/TranscriptionHelper.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velmora {

DictationEnvironment DictationEnvironment::application()
{
    DictationEnvironment environment;
    environment.makeAudioEngine = [] { return std::make_unique<ObservableAudioEngine>(); };
    environment.makeRecognizer = [](const QString &model, std::optional<QUuid> providerId, const QString &language) {
        return TranscriptionHelper::makeRecognizer(model, providerId, language);
    };
    environment.canTranscribeFiles = [](const QString &model, std::optional<QUuid> providerId) {
        return TranscriptionHelper::canTranscribeFiles(model, providerId);
    };
    environment.focusedField = []() -> std::shared_ptr<WriteTarget> { return FocusedField::now(); };
    environment.setClipboardText = [](const QString &text) {
        // The clipboard takes ownership of the mime data, so it must not be deleted here.
        auto *data = new QMimeData;
        data->setText(text);
        QGuiApplication::clipboard()->setMimeData(data);
    };
    environment.requestAccessibility = [] { return AccessibilityHelper::requestPermission(); };
    environment.hasMicrophone = [] { return voice::hasMicrophone(); };
    // The opener is looked up at each call, so one installed after application() has run is still
    // used; with none installed, the call does nothing.
    environment.openPermissionHelp = [](VoiceInputError::Kind kind) {
        if (permissionHelpOpener())
            permissionHelpOpener()(kind);
    };
    return environment;
}

std::function<void(VoiceInputError::Kind)> &DictationEnvironment::permissionHelpOpener()
{
    // One opener for the whole process, empty until a caller assigns through the returned
    // reference.
    static std::function<void(VoiceInputError::Kind)> opener;
    return opener;
}

} // namespace velmora
