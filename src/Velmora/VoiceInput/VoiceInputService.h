#pragma once

// System-wide dictation. From start() on it watches the dictation shortcut
// of the voice-input settings (set up again on every change of them): a press
// starts a dictation in the floating window; released within a second, the
// recording goes on until the next press (toggle); held a second or more, it
// ends on release (press and hold). Once the dictation has typed its text, or
// was abandoned, its window hides and the service is idle again; a dismissal
// that comes from an older dictation never hides a newer one.
//
// It also runs the dictation bridge's server for `velmora dictate`: a start
// there (or a link velmora://keyboard/voice-input whose id is the client's
// request id) runs a dictation in the same window that reports its text to
// the client instead of typing it.
//
// Main thread. Owned by a shared_ptr (the service manager's).

#include "DesktopIntegration/KeyChord.h"
#include "Velmora/AppShell/AppService.h"
#include "Velmora/AutoCompletion/ShortcutKey.h"
#include "Velmora/VoiceInput/DictationEnvironment.h"
#include "Velmora/VoiceInput/KeyboardTranscriptionServer.h"
#include "Velmora/VoiceInput/VoiceInputState.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class VoiceInputSettings;
class VoiceInputWindowHost;

class VoiceInputService : public QObject,
                          public AppService,
                          public KeyboardTranscriptionServerDelegate,
                          public std::enable_shared_from_this<VoiceInputService> {
    Q_OBJECT
public:
    using Trigger = std::function<void(const KeyEvent &)>;

    struct Environment {
        VoiceInputSettings *settings = nullptr;         // the shared settings when null
        std::optional<DictationEnvironment> dictation;  // the application's when absent
        VoiceInputWindowHost *windows = nullptr;
        // Listens for the shortcut until the result is dropped; the global key
        // listener when absent.
        std::function<std::shared_ptr<void>(const ShortcutKey &, Trigger)> listen;
        // Called while the key of a lone-modifier shortcut is down, when its
        // press started or stopped a dictation: keeps the application with
        // the focus from seeing the modifier pressed and released alone (its
        // menu bar would take the keyboard). The synthetic keyboard's inert
        // key when absent (X11; nothing elsewhere).
        std::function<void()> maskLoneModifier;
        // Milliseconds on a monotonic clock; the steady clock when absent.
        std::function<qint64()> clock;
        KeyboardSharedSettings *bridgeDefaults = nullptr; // the shared suite's when null
        bool runsBridge = true;
    };

    static constexpr qint64 holdThresholdMs = 1000;
    // How long after start (or a change of the shortcut) the window is made.
    static constexpr int prepareDelayMs = 1000;

    explicit VoiceInputService(Environment environment);
    ~VoiceInputService() override;

    void start() override;
    void stop() override;

    // One event of the shortcut's key (what the listener hands over).
    void handleKeyEvent(const KeyEvent &event, const ShortcutKey &key);
    void handleKeyDown();
    void handleKeyUp();
    // A press and release of the shortcut at once (its command): starts a
    // dictation that goes on until the next, or ends the running one.
    void tapShortcut();

    bool isRecording() const { return m_isRecording; }
    bool awaitingHoldDecision() const { return m_awaitingHoldDecision; }
    bool isToggleRecording() const { return m_isToggleRecording; }
    std::optional<qint64> keyDownTime() const { return m_keyDownTime; }
    const std::shared_ptr<VoiceInputState> &currentState() const { return m_currentState; }
    KeyboardTranscriptionServer &bridge() { return m_bridge; }

    // A link velmora://keyboard/voice-input?id=...: starts the task of the
    // client whose request id it names (a link with any other id is ignored:
    // no page or program can switch the microphone on by a link).
    void startKeyboardTask(const QString &taskId, const std::optional<QString> &model,
                           const std::optional<QString> &providerId);

    // The bridge's host.
    bool isMicrophoneActive() const override;
    bool isBusy() const override { return m_isRecording; }
    QCoro::Task<void> startTranscription(QString taskId, std::optional<QString> model,
                                         std::optional<QString> providerId) override;
    QCoro::Task<void> stopTranscription() override;
    QCoro::Task<void> cancelTranscription() override;

Q_SIGNALS:
    // The dictation's window was shown, hidden (for benchmarks and tests).
    void windowShown();
    void windowHidden();

private:
    void setupShortcutListener();
    // Whether a press of the shortcut now starts or stops a dictation.
    bool wouldActOnKeyDown() const;
    void startRecording();
    void startDictation(std::optional<VoiceInputState::Options> keyboard);
    void resetAfterDismiss(const VoiceInputState *from);
    void beginKeyboardTask(const QString &taskId, const std::optional<QString> &model,
                           const std::optional<QString> &providerId);
    void watchKeyboardTask(VoiceInputState &state);
    bool keyboardTaskRunning() const;

    Environment m_environment;
    VoiceInputSettings &m_settings;
    DictationEnvironment m_dictation;
    KeyboardSharedSettings &m_bridgeDefaults;
    KeyboardTranscriptionServer m_bridge;
    std::shared_ptr<void> m_shortcutListener;
    QMetaObject::Connection m_settingsConnection;
    std::shared_ptr<VoiceInputState> m_currentState;
    std::optional<qint64> m_keyDownTime;
    bool m_isRecording = false;
    bool m_awaitingHoldDecision = false;
    bool m_isToggleRecording = false;
    bool m_started = false;
    // The dictation a bridge client started, while it runs.
    QPointer<VoiceInputState> m_keyboardState;
    QTimer m_powerTimer;
    qsizetype m_powerSent = 0;
};

} // namespace velmora
