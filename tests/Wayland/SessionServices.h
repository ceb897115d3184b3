#pragma once

// Velmora's system-wide services as the application starts them, inside the
// test program's Wayland session: dictation (its window, a fed microphone and
// the recording recognizer against a scripted transcription server on
// 127.0.0.1, writing where the caret is), the quick-access panel, inline
// autocompletion (answering from a scripted chat server) with its result
// window, and the suggestion window.

#include "Velmora/AutoCompletion/CompletionPeer.h"
#include "Velmora/VoiceInput/DictationFixture.h"
#include "support/ScriptedHttpServer.h"
#include "support/TextTargets.h"
#include "support/qml/QmlHarness.h"

#include "LLMClients/VendorClients/OpenAIClient.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/AutoCompletion/QmlAutoCompletionWindows.h"
#include "Velmora/AutoCompletion/QmlSuggestionWindowHost.h"
#include "Velmora/AutoCompletion/SuggestionWindowController.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/QuickAccess/QuickAccessService.h"
#include "Velmora/QuickAccess/QuickAccessSettings.h"
#include "Velmora/QuickAccess/QuickAccessWindowController.h"
#include "Velmora/Speech/LLMStreamingSpeechRecognizer.h"
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"
#include "Velmora/VoiceInput/VoiceInputService.h"

#include <QDir>
#include <QQuickWindow>

#include <memory>

namespace velmora::test {

// Ctrl+Alt+D.
inline ShortcutKey dictationShortcut()
{
    KeyCombo combo;
    combo.key = QStringLiteral("d");
    combo.modifiers = KeyCombo::Command | KeyCombo::Option;
    return ShortcutKey::custom(combo);
}

class SessionServices : public DictationFixture {
public:
    // The transcript the scripted server answers every recording with.
    static QString transcript() { return QStringLiteral("Grüße aus Wayland, 😀 ok"); }

    SessionServices() : quickAccessSuites(quickAccessFolder.filePath(QStringLiteral("shared.sqlite")))
    {
        // Dictation: the recording goes to the scripted server and the text
        // where the caret is, over the accessibility bus (else pasted or typed).
        transcription.setHandler([this](const RecordedRequest &) -> std::optional<HttpScript> {
            return HttpScript::sse({QByteArray(R"({"type":"transcript.text.done","text":")")
                                    + spoken.toUtf8().replace("\n", "\\n") + "\"}"});
        });
        auto client = std::make_shared<OpenAIClient>(QStringLiteral("sk"), std::nullopt, std::nullopt, QStringList{},
                                                     QStringLiteral("http://127.0.0.1:%1/v1").arg(transcription.port()));
        const QString recordings = home.filePath(QStringLiteral("recordings"));
        QDir().mkpath(recordings);
        environment.makeRecognizer = [client, recordings](const QString &model, std::optional<QUuid>, const QString &)
            -> std::unique_ptr<TranscriptionPipelineProtocol> {
            return std::make_unique<LLMStreamingSpeechRecognizer>(client, model, recordings);
        };
        environment.focusedField = []() -> std::shared_ptr<WriteTarget> { return FocusedField::now(); };
        environment.requestAccessibility = [] { return enableAccessibilityBus(); };
        settings.setShortcutKey(dictationShortcut());
        settings.setCopyToClipboard(false);

        voiceWindow = std::make_unique<QmlVoiceInputWindow>(qml.engine());
        VoiceInputService::Environment voice;
        voice.settings = &settings;
        voice.dictation = environment;
        voice.windows = voiceWindow.get();
        voice.runsBridge = false;
        dictation = std::make_shared<VoiceInputService>(voice);

        quickAccessSettings = std::make_unique<QuickAccessSettings>(quickAccessSuites);
        QuickAccessWindowController::Environment panel;
        panel.settings = quickAccessSettings.get();
        panel.sessions.standard = &quickAccessSuites;
        panel.sessions.loadRouter = [] { return LLMRouter(QList<LLMProvider>{}); };
        panel.loadRouter = panel.sessions.loadRouter;
        quickAccessWindow = std::make_unique<QuickAccessWindowController>(qml.engine(), panel);
        quickAccess = std::make_unique<QuickAccessService>(*quickAccessSettings, [this] { quickAccessWindow->show(); });

        completionPeer.settings.setValue(rawValue(StorageKey::autoCompleteServiceEnabled), true);
        completionWindows = std::make_unique<QmlAutoCompletionWindows>(qml.engine());
        completion = std::make_unique<AutoCompletionService>(completionPeer.environment(bus, completionWindows.get()));
        suggestionWindow = std::make_unique<QmlSuggestionWindowHost>(qml.engine());
        suggestions = std::make_unique<SuggestionWindowController>(SuggestionWindowController::Environment{
            .host = suggestionWindow.get(), .loadRouter = [this] { return completionPeer.router(); }});
    }

    ~SessionServices()
    {
        dictation->stop();
        suggestions.reset();
        completion.reset();
        quickAccess.reset();
        quickAccessWindow.reset();
    }

    void start()
    {
        dictation->start();
        quickAccess->start();
    }

    bool quickAccessShown() const
    {
        return quickAccessWindow->isVisible() && quickAccessWindow->window() && quickAccessWindow->window()->isExposed();
    }

    // Waits for the microphone of a dictation started after `before` others and speaks into it.
    bool speakOnceRecording(std::size_t before)
    {
        if (!spinUntil([&] { return microphones.size() > before && microphones.back()->started && dictation->isRecording(); },
                       std::chrono::seconds(10)))
            return false;
        speak(3);
        return true;
    }

    // A target program whose editor holds "x", has the focus and its caret after the x.
    static std::unique_ptr<TextTarget> focusedTarget(TextTarget::Toolkit toolkit)
    {
        auto target = std::make_unique<TextTarget>(toolkit);
        if (!target->start() || !target->setText(QStringLiteral("multi"), QStringLiteral("x"))
            || !target->focus(QStringLiteral("multi")) || !target->setCaret(QStringLiteral("multi"), 1))
            return nullptr;
        return target;
    }

    QmlHarness qml;
    // What the scripted server hears in every recording.
    QString spoken = transcript();
    ScriptedHttpServer transcription;
    std::unique_ptr<QmlVoiceInputWindow> voiceWindow;
    std::shared_ptr<VoiceInputService> dictation;
    TempDir quickAccessFolder;
    SettingsStore quickAccessSuites;
    std::unique_ptr<QuickAccessSettings> quickAccessSettings;
    std::unique_ptr<QuickAccessWindowController> quickAccessWindow;
    std::unique_ptr<QuickAccessService> quickAccess;
    CompletionPeer completionPeer;
    NotificationBus bus;
    std::unique_ptr<QmlAutoCompletionWindows> completionWindows;
    std::unique_ptr<AutoCompletionService> completion;
    std::unique_ptr<QmlSuggestionWindowHost> suggestionWindow;
    std::unique_ptr<SuggestionWindowController> suggestions;
};

} // namespace velmora::test
