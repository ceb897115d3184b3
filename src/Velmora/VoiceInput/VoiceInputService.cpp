/*
 * Turns shortcut presses and the requests of bridge clients into dictations and carries their
 * progress back. Key events are queued to the main thread, where a few flags decide what a press
 * does. Both ways in meet in startDictation(), which builds the state, shows the window and starts
 * the run. m_isRecording means busy rather than listening: it stays set through upload and
 * transcription until the window is dismissed or the run ends with held text. Handlers check which
 * state they were made for, so a late signal of an older dictation changes nothing.
 */
#include "Velmora/VoiceInput/VoiceInputService.h"

#include "DesktopIntegration/AccessibilityHelper.h"
#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/CheckedWrite.h"
#include "DesktopIntegration/SyntheticKeyboard.h"
#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"
#include "Velmora/Speech/AudioEngineState.h"
#include "Velmora/VoiceInput/VoiceInputSettings.h"
#include "Velmora/VoiceInput/VoiceInputWindowHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace velmora {

namespace {

const Logger &serviceLog()
{
    static const Logger log(QStringLiteral("VoiceInputService"));
    return log;
}

// Maps the window's states to those a client knows: transcripting and translating both read as
// transcribing. The client's complete state never comes from here; watchKeyboardTask() sends it
// when a run ends well.
KeyboardTranscriptionState bridgeState(VoiceInputState::WindowState state)
{
    switch (state) {
    case VoiceInputState::WindowState::recording:
        return KeyboardTranscriptionState::recording;
    case VoiceInputState::WindowState::uploading:
        return KeyboardTranscriptionState::uploading;
    case VoiceInputState::WindowState::transcripting:
    case VoiceInputState::WindowState::translating:
        return KeyboardTranscriptionState::transcribing;
    case VoiceInputState::WindowState::error:
        break;
    }
    return KeyboardTranscriptionState::error;
}

// A Wayland compositor may give the dictation's floating window the keyboard
// focus when it shows (an xdg-shell window cannot decline it), and hand it
// back only when the window hides. The text then goes to the field that had
// the focus when the dictation started while the focus is in our own window
// (or on its way between windows); anywhere else it goes where the focus is.
DictationEnvironment keepingTheStartField(DictationEnvironment environment)
{
    // Without a focusedField to wrap, or without accessibility access to look up the field, the
    // environment goes back unchanged.
    if (QGuiApplication::platformName() != QLatin1String("wayland") || !environment.focusedField
        || !AccessibilityHelper::isTrusted())
        return environment;
    const std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
    if (!focused) {
        VLOG_INFO(serviceLog(), QStringLiteral("No field of another application has the focus as the dictation starts"));
        return environment;
    }
    const AccessibleElement field = AccessibleElementHelper::findTextField(*focused).value_or(*focused);
    // A password field or one that can't be edited is not remembered, so the text is never steered
    // back into it.
    if (field.isPasswordField() || !field.hasState(AccessibleElement::StateEditable))
        return environment;
    // The field is captured by value now, while the lambda runs later, when the dictation asks
    // where to write. The earlier callback is kept as base and still answers first unless the
    // focus is in our own window.
    environment.focusedField = [base = environment.focusedField, field]() -> std::shared_ptr<WriteTarget> {
        // One of our windows has the focus and no accessible element is found focused: both must
        // hold, as either alone doesn't show that the focus is ours.
        const bool focusInOurWindow = QGuiApplication::focusWindow() && !AccessibleElementHelper::focusedElement();
        if (!focusInOurWindow)
            if (std::shared_ptr<WriteTarget> target = base(); target && target->characterCount())
                return target;
        // The focus is ours, or moving between windows (no field has it).
        return FocusedField::forElement(field);
    };
    return environment;
}

} // namespace

// Whatever the environment leaves out gets its default here, so the rest of the class calls clock,
// listen and maskLoneModifier without a null check. The initializers read m_environment, and
// m_bridge takes m_bridgeDefaults, so the order in which the header declares these members must
// stay.
VoiceInputService::VoiceInputService(Environment environment)
    : m_environment(std::move(environment)),
      m_settings(m_environment.settings ? *m_environment.settings : VoiceInputSettings::shared()),
      m_dictation(m_environment.dictation ? *m_environment.dictation : DictationEnvironment::application()),
      m_bridgeDefaults(m_environment.bridgeDefaults ? *m_environment.bridgeDefaults : KeyboardSharedSettings::shared()),
      m_bridge(m_bridgeDefaults)
{
    if (!m_environment.clock) {
        // Shared, so that copies of the clock function read the same running timer and their times
        // can be compared.
        auto timer = std::make_shared<QElapsedTimer>();
        timer->start();
        m_environment.clock = [timer] { return timer->elapsed(); };
    }
    if (!m_environment.listen) {
        m_environment.listen = [](const ShortcutKey &key, Trigger trigger) -> std::shared_ptr<void> {
            return std::make_shared<GlobalKeyEventListener>(key, std::move(trigger), DesktopShortcuts::Action::dictation);
        };
    }
    if (!m_environment.maskLoneModifier) {
        m_environment.maskLoneModifier = [] {
            // With no synthetic keyboard the press is simply not masked.
            if (SyntheticKeyboard *keyboard = SyntheticKeyboard::shared())
                keyboard->tapInertKey();
        };
    }
    // Together with the isActive() check in watchKeyboardTask(), this gathers bursts: the first
    // new level starts the 50 ms wait, later ones join it, and one report carries them all.
    m_powerTimer.setSingleShot(true);
    m_powerTimer.setInterval(50);
    connect(&m_powerTimer, &QTimer::timeout, this, [this] {
        // The levels measured since the last report, at most twenty reports a second.
        if (!m_keyboardState || !m_keyboardState->audioEngineState())
            return;
        const QList<float> &power = m_keyboardState->audioEngineState()->power();
        // Takes the levels added since the last report from the end of the list: with 30 levels
        // and 24 sent, the last 6. If the list didn't grow, or was cut from 30 to 3, the
        // difference is 0 or negative and the newest level alone is sent; an empty list gives 0.
        const qsizetype fresh = std::min<qsizetype>(power.size(), std::max<qsizetype>(1, power.size() - m_powerSent));
        std::vector<float> levels(power.end() - fresh, power.end());
        m_powerSent = power.size();
        m_bridge.send({KeyboardPipelineEvent::Power{std::move(levels)}});
    });
}

VoiceInputService::~VoiceInputService()
{
    stop();
}

void VoiceInputService::start()
{
    if (m_started)
        return;
    m_started = true;
    setupShortcutListener();
    // Any change of a voice-input setting sets the shortcut up again.
    m_settingsConnection = connect(&m_settings, &VoiceInputSettings::changed, this, [this] { setupShortcutListener(); },
                                   Qt::QueuedConnection);
    if (m_environment.runsBridge) {
        // Needs a shared_ptr that already owns the service: shared_from_this() throws without one,
        // so start() can't be called from the constructor.
        m_bridge.setDelegate(shared_from_this());
        // A failure here is only logged; the shortcut works without the bridge.
        if (const auto failure = m_bridge.start())
            VLOG_WARNING(serviceLog(), QStringLiteral("The dictation bridge could not listen on the loopback address"));
    }
}

void VoiceInputService::stop()
{
    disconnect(m_settingsConnection);
    m_shortcutListener.reset();
    m_bridge.stop();
}

void VoiceInputService::setupShortcutListener()
{
    // The old listener goes before the new one is made, so two never listen at once and a press
    // isn't handled twice.
    m_shortcutListener.reset();
    const ShortcutKey key = m_settings.shortcutKey();
    QPointer<VoiceInputService> self(this);
    if (key.kind() != ShortcutKey::Kind::none && m_environment.windows) {
        // Making the window costs more than showing it: do it while nobody
        // waits, a moment after start, so that the first press is as quick
        // as the later ones.
        QTimer::singleShot(prepareDelayMs, this, [self] {
            if (self && self->m_environment.windows)
                self->m_environment.windows->prepare();
        });
    }
    // The key is captured by value: an event queued before the shortcut changed is still judged by
    // the key it was pressed under. The listener is asked for even when the shortcut is none.
    m_shortcutListener = m_environment.listen(key, [self, key](const KeyEvent &event) {
        // One task of the main thread per event, in their order.
        QMetaObject::invokeMethod(
            self.data(),
            [self, key, event] {
                if (self)
                    self->handleKeyEvent(event, key);
            },
            Qt::QueuedConnection);
    });
}

void VoiceInputService::handleKeyEvent(const KeyEvent &event, const ShortcutKey &key)
{
    if (key.isModifierKey()) {
        // For a lone modifier the key itself tells from the event whether it is down; the event's
        // own flag counts only when the key can't tell.
        if (key.isPressed(event).value_or(event.pressed)) {
            // Before the dictation's own work, while the key is surely still down.
            if (wouldActOnKeyDown())
                m_environment.maskLoneModifier();
            handleKeyDown();
        } else {
            handleKeyUp();
        }
        return;
    }
    if (event.pressed) {
        // Auto-repeat of a held key must not count as new presses: once a dictation is in toggle
        // mode, a press ends it.
        if (!event.isRepeat)
            handleKeyDown();
    } else {
        handleKeyUp();
    }
}

bool VoiceInputService::wouldActOnKeyDown() const
{
    // Mirrors the two branches of handleKeyDown() and must change with them.
    return !m_isRecording || m_isToggleRecording;
}

// Starts a dictation when idle and ends one in toggle mode. While the key is still held, or while
// a bridge client's dictation runs, neither applies and the press does nothing.
void VoiceInputService::handleKeyDown()
{
    if (!m_isRecording) {
        startRecording();
    } else if (m_isToggleRecording) {
        VLOG_INFO(serviceLog(), QStringLiteral("Toggle mode - stopping recording"));
        if (m_currentState)
            m_currentState->stopRecording();
    }
}

// Decides once per dictation between toggle and press and hold. Pressed at 5000 and released at
// 5400, the 400 ms turn on toggle mode and the recording goes on; released at 6000, the 1000 ms
// end it. The release after a press that ended a toggle recording finds the decision already made
// and returns.
void VoiceInputService::handleKeyUp()
{
    if (!m_isRecording || !m_awaitingHoldDecision)
        return;
    if (m_keyDownTime) {
        // A hold of exactly the threshold counts as press and hold.
        if (m_environment.clock() - *m_keyDownTime >= holdThresholdMs) {
            if (m_currentState)
                m_currentState->stopRecording();
        } else {
            m_isToggleRecording = true;
        }
    }
    m_awaitingHoldDecision = false;
}

void VoiceInputService::tapShortcut()
{
    // The first tap is held for next to no time, far below the threshold, so the release turns on
    // toggle mode; the next tap's press then ends the recording.
    handleKeyDown();
    handleKeyUp();
}

void VoiceInputService::startRecording()
{
    m_isRecording = true;
    m_awaitingHoldDecision = true;
    m_isToggleRecording = false;
    // Read before the dictation is set up, so the time spent building the state and showing the
    // window counts towards the hold.
    m_keyDownTime = m_environment.clock();
    startDictation(std::nullopt);
}

// Without options this is a dictation of the shortcut; with them it is a bridge client's, whose
// progress is also sent to the client. The caller has set the flags already.
void VoiceInputService::startDictation(std::optional<VoiceInputState::Options> keyboard)
{
    std::weak_ptr<VoiceInputService> weak = weak_from_this();
    // The start field is looked up here, before the window is shown and can take the focus.
    // m_dictation is passed by value, so each dictation wraps the plain environment and not the
    // one before it.
    auto state = std::make_shared<VoiceInputState>(m_settings, keepingTheStartField(m_dictation), std::function<void()>{},
                                                   keyboard.value_or(VoiceInputState::Options{}));
    // Used only to compare addresses, never to reach the state.
    const VoiceInputState *identity = state.get();
    // Not the state itself: its running task keeps it, and it keeps this handler.
    state->setDismissHandler([weak, identity] {
        if (auto self = weak.lock())
            self->resetAfterDismiss(identity);
    });
    m_currentState = state;
    // A text held in the window after its run waits for the user there; the
    // shortcut starts the next dictation meanwhile.
    connect(state.get(), &VoiceInputState::runEnded, this, [this, identity] {
        if (m_currentState.get() == identity && !m_currentState->heldText().isEmpty()) {
            m_isRecording = false;
            m_awaitingHoldDecision = false;
            m_isToggleRecording = false;
            m_keyDownTime.reset();
        }
    });
    // Connected before the run starts, so that the client misses none of its signals.
    if (keyboard)
        watchKeyboardTask(*state);
    if (m_environment.windows) {
        m_environment.windows->show(*state);
        Q_EMIT windowShown();
    }
    state->startTranscription();
}

// Queued, so the state that called the dismiss handler finishes its own work before the window
// hides and the flags clear. m_currentState is kept until the next dictation replaces it.
void VoiceInputService::resetAfterDismiss(const VoiceInputState *from)
{
    QPointer<VoiceInputService> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, from] {
            // An older dictation ending late must not close the newer one's window.
            if (!self || self->m_currentState.get() != from)
                return;
            if (self->m_environment.windows && self->m_environment.windows->isVisible()) {
                self->m_environment.windows->hide();
                Q_EMIT self->windowHidden();
            }
            self->m_isRecording = false;
            self->m_awaitingHoldDecision = false;
            self->m_isToggleRecording = false;
            self->m_keyDownTime.reset();
        },
        Qt::QueuedConnection);
}

bool VoiceInputService::isMicrophoneActive() const
{
    // An environment that has no way to check counts as having a microphone.
    return !m_dictation.hasMicrophone || m_dictation.hasMicrophone();
}

bool VoiceInputService::keyboardTaskRunning() const
{
    // True only while the client's dictation is also the current one, so a client can't stop or
    // cancel a dictation begun with the shortcut.
    return m_keyboardState && m_currentState.get() == m_keyboardState.data() && m_isRecording;
}

QCoro::Task<void> VoiceInputService::startTranscription(QString taskId, std::optional<QString> model,
                                                        std::optional<QString> providerId)
{
    if (m_isRecording)
        throw KeyboardVoiceInputError(KeyboardVoiceInputError::Kind::invalidState,
                                      QStringLiteral("A dictation is already running"));
    beginKeyboardTask(taskId, model, providerId);
    // Makes this a coroutine although nothing is awaited, so the exception above reaches whoever
    // awaits the task instead of leaving the call itself.
    co_return;
}

void VoiceInputService::beginKeyboardTask(const QString &taskId, const std::optional<QString> &model,
                                          const std::optional<QString> &providerId)
{
    Q_UNUSED(taskId);
    VoiceInputState::Options options;
    if (model) {
        // Text that is no UUID parses to a null one, so a missing or malformed provider leaves the
        // model without a provider. A provider without a model is ignored.
        const QUuid provider = providerId ? QUuid(*providerId) : QUuid();
        options.model = SelectedProviderModel{provider.isNull() ? std::nullopt : std::optional<QUuid>(provider), *model};
    }
    QPointer<VoiceInputService> self(this);
    // The callbacks belong to the dictation's options, so they check that the service still
    // exists.
    options.report = TranscriptionPipeline::Report{
        [self](const QString &text) {
            if (self)
                self->m_bridge.send({KeyboardPipelineEvent::PartialText{text}});
        },
        [self](const QString &text) {
            if (self)
                self->m_bridge.send({KeyboardPipelineEvent::FinalText{text}});
        }};
    m_isRecording = true;
    // No key is held for this dictation: with no decision pending, a stray release of the shortcut
    // can't end it or turn it into a toggle recording.
    m_awaitingHoldDecision = false;
    m_isToggleRecording = false;
    m_keyDownTime.reset();
    startDictation(options);
}

void VoiceInputService::watchKeyboardTask(VoiceInputState &state)
{
    m_keyboardState = &state;
    m_powerSent = 0;
    // Sent at once, before the run reports any state of its own.
    m_bridge.send({KeyboardPipelineEvent::StateChanged{KeyboardTranscriptionState::recording}});
    connect(&state, &VoiceInputState::inputStateChanged, this, [this, &state] {
        if (m_keyboardState == &state)
            m_bridge.send({KeyboardPipelineEvent::StateChanged{bridgeState(state.inputState())}});
    });
    connect(&state, &VoiceInputState::audioEngineStateChanged, this, [this, &state] {
        // The engine state comes and goes during a run; levels are followed from the moment there
        // is one.
        if (m_keyboardState != &state || !state.audioEngineState())
            return;
        connect(state.audioEngineState(), &AudioEngineState::powerChanged, this, [this, &state] {
            if (m_keyboardState == &state && !m_powerTimer.isActive())
                m_powerTimer.start();
        });
    });
    connect(&state, &VoiceInputState::runEnded, this, [this, &state] {
        if (m_keyboardState != &state)
            return;
        // Cancellation is checked first, so a cancelled run is reported as such even if it also
        // holds an error.
        if (state.wasCancelled()) {
            m_bridge.send({KeyboardPipelineEvent::Failure{
                QStringLiteral("cancelled"), KeyboardVoiceInputError(KeyboardVoiceInputError::Kind::cancelled).message()}});
        } else if (const auto &error = state.error()) {
            m_bridge.send({KeyboardPipelineEvent::Failure{QStringLiteral("recognition_failed"), error->message()}});
        } else {
            m_bridge.send({KeyboardPipelineEvent::StateChanged{KeyboardTranscriptionState::complete}});
        }
        // Done follows the outcome, whichever it was. Stopping the timer and clearing
        // m_keyboardState then keep a waiting level report or a late state change from coming
        // after it.
        m_bridge.send({KeyboardPipelineEvent::Done{}});
        m_powerTimer.stop();
        m_keyboardState.clear();
    });
}

QCoro::Task<void> VoiceInputService::stopTranscription()
{
    if (!keyboardTaskRunning())
        throw KeyboardVoiceInputError(KeyboardVoiceInputError::Kind::invalidState,
                                      QStringLiteral("No dictation is running"));
    // Ends only the recording; the text and the closing events still reach the client through the
    // report callbacks and runEnded.
    m_currentState->stopRecording();
    co_return;
}

QCoro::Task<void> VoiceInputService::cancelTranscription()
{
    if (!keyboardTaskRunning())
        throw KeyboardVoiceInputError(KeyboardVoiceInputError::Kind::invalidState,
                                      QStringLiteral("No dictation is running"));
    m_currentState->cancel();
    co_return;
}

void VoiceInputService::startKeyboardTask(const QString &taskId, const std::optional<QString> &model,
                                          const std::optional<QString> &providerId)
{
    // The empty id is refused by itself, as it would match a request id that is empty too.
    if (taskId.isEmpty() || m_bridgeDefaults.requestID() != taskId) {
        VLOG_WARNING(serviceLog(), QStringLiteral("A dictation link named no task of a client: ignored"));
        return;
    }
    // Stored before the checks below, so that a refusal is written under the task the client asked
    // for.
    m_bridgeDefaults.setTaskId(taskId);
    // Leaves the refusal as the task's result, in the form {"error":{"message":"..."}}.
    const auto fail = [this](const QString &message) {
        OrderedJson result = OrderedJson::object();
        result["error"] = OrderedJson{{"message", message}};
        m_bridgeDefaults.setTaskResult(QString::fromUtf8(json::dump(result)));
    };
    if (m_isRecording)
        return fail(QStringLiteral("A dictation is already running"));
    if (!isMicrophoneActive())
        return fail(QCoreApplication::translate("VoiceInputService", "No microphone was found."));
    // Clears the result of an earlier task, which the client could take for this one's.
    m_bridgeDefaults.setTaskResult(std::nullopt);
    // Must come before beginKeyboardTask(), which sends the first event through the bridge before
    // it returns.
    m_bridge.beginTask();
    beginKeyboardTask(taskId, model, providerId);
}

} // namespace velmora
