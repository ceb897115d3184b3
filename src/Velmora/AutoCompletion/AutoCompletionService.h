#pragma once

// Inline autocompletion in any application: the user types a slash command
// and a prompt ("/chat what is a monad") into a field of another application
// and presses the trigger key (Shift+Return, or Return); the answer streams
// into the same field after the prompt, while a small loading window with a
// stop button sits at the caret. The answer is read back from the field as
// it goes (see StreamedWrite): where the bus does not write it, it is pasted
// or typed, and what could not be written stays in a window at the caret
// with Copy. Where the focused application shares no text with the
// accessibility bus, a window says so instead. The result-window combination opens the
// result window on the selected text, or closes it.
//
// One service for the application (shared(), made at launch). It listens for
// its keys only while "autoCompleteServiceEnabled" is on and follows the
// setting on every autoCompleteServiceEnabledStatusDidChange. Each run belongs
// to one field: it has its own loading window and its own stop, and a field
// that is being answered starts no second run.
//
// Command words, first match wins: "chat" and "tov" (the default model); a
// built-in model's id or alias ("gpt"); a stored conversation's shortcut or
// title with spaces as "_" (any case), whose system prompt and model it uses;
// a lower-case ISO language code (a translation into that language).

#include "DesktopIntegration/AccessibleElement.h"
#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/CheckedWrite.h"
#include "LLMClients/ChatMessage.h"
#include "LLMClients/StreamChunk.h"
#include "Threading/EventChannel.h"
#include "Velmora/AutoCompletion/KeyboardEventListener.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class AutoCompletionFloatWindow;
class StoredConversation;
class ManagedObjectContext;
class NotificationBus;
class SettingsStore;
class UserSettings;

// Where the service shows its windows; the application passes QML ones, tests fakes.
class AutoCompletionWindows {
public:
    virtual ~AutoCompletionWindows() = default;
    // Shows a loading window at the caret (screen coordinates); stop runs when
    // its button is pressed. Destroying the returned object closes the window.
    virtual std::unique_ptr<QObject> showLoadingWindow(const QRect &caret, std::function<void()> stop) = 0;
    // Shows at the caret an answer that could not be written into the field
    // (outcome notLanded), or that went in and could not be checked there
    // (unconfirmed), in full with Copy; it stays until the user closes it.
    virtual void showUnwrittenAnswer(const QRect &caret, const QString &answer, WriteOutcome outcome) = 0;
    // Says near the place of typing that the focused application does not
    // share its text with the accessibility bus (so no command can be read there).
    virtual void showUnreadableNotice(const QRect &near) = 0;
    // Says near the field that it does not tell where its caret is (yet), so
    // no command can be read there.
    virtual void showCaretUnknownNotice(const QRect &near) = 0;
    // Shows the result window over model; the window goes with the model at
    // the latest.
    virtual void showFloatWindow(AutoCompletionFloatWindow &model) = 0;
    virtual void closeFloatWindow() = 0;
    virtual bool isFloatWindowVisible() const = 0;
};

class AutoCompletionService : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString model;
        std::optional<QString> systemPrompt; // never set: a system prompt travels as the first message
        QList<ChatMessage> messages;
    };

    // What the service works with; every member has the application's default.
    struct Environment {
        SettingsStore *sharedDefaults = nullptr;
        ManagedObjectContext *viewContext = nullptr;
        NotificationBus *bus = nullptr;
        std::function<QString()> defaultModel;
        std::function<QString()> defaultProviderID;
        std::function<LLMRouter()> loadRouter;
        std::function<bool()> dataSharingConsented;
        AutoCompletionWindows *windows = nullptr;
        KeyboardEventListener::Source keys = KeyboardEventListener::Source::automatic;
        // The field an answer is written into, for the element the command
        // was read from; the focused field (CheckedWrite) when absent.
        std::function<std::shared_ptr<WriteTarget>(const AccessibleElement &)> fieldFor;
        // Where the keyboard focus is when no field can be read there (a
        // screen rectangle); the focused window's when absent.
        std::function<std::optional<QRect>()> focusArea;
        // The focused field's text, with its caret where the field tells it,
        // where the field can be read (a text field that shares its text);
        // the focused element's over the accessibility bus when absent.
        std::function<std::optional<FocusedText>()> focusedText;
    };

    explicit AutoCompletionService(Environment environment, QObject *parent = nullptr);
    ~AutoCompletionService() override;

    // The application's service; install() makes it (at launch) with the windows to use.
    static AutoCompletionService *shared();
    static void install(AutoCompletionService *service);

    bool isEnabled() const { return m_keyListener != nullptr; }
    void handleServiceEnabledStatusDidChange();
    void start();
    void stop();

    // The request for a command (with its slash) and the prompt after it;
    // nothing when the word is no command. Sets currentConversation().
    std::optional<Request> buildRequest(const QString &command, const QString &prompt);
    std::shared_ptr<StoredConversation> currentConversation() const { return m_currentConversation; }

    void toggleFloatWindow();
    void showFloatWindow(const QString &content, const std::optional<QString> &appName,
                         const std::optional<QString> &appIcon, const std::optional<AccessibleElement> &element);
    AutoCompletionFloatWindow *floatWindow() const { return m_floatWindow.get(); }

    // Runs the command before the caret of the focused field, if there is
    // one; a field that does not tell its caret at once is asked again for
    // up to caretWait, and said to be unreadable after that.
    void handleLegacyTrigger();
    QCoro::Task<void> runCompletion(AccessibleElement element, int location, Request request);
    // The reply to a command as a stream of accumulated replies that always
    // ends normally: a failure (no command, no provider, a refused request)
    // arrives as a last reply whose text is the failure's message.
    EventChannel<StreamChunk> streamResponse(const QString &command, const QString &prompt);
    // Stores one message of an exchange in conversation.
    void saveMessage(const QString &text, StoredConversation &conversation, const QString &role);

    bool isRunning(const AccessibleElement &element) const;
    int runningCount() const { return int(m_runs.size()); }
    // Stops the run writing into the element; its window closes.
    void stopRun(const AccessibleElement &element);

    // Where a loading window of `size` goes for the caret's character (the
    // command's last one): just after it, centred on its line, kept inside
    // the screen with the window's real size.
    static QPoint loadingWindowPosition(const QRect &caret, const QSize &size, const QRect &screen);
    // An error as it may be written into another application's text: one
    // short line without control characters.
    static QString insertableError(const QString &message);

    static constexpr int debounceMs = 500;
    static constexpr std::chrono::milliseconds caretWait{400};

Q_SIGNALS:
    void enabledChanged();
    // A run ended (finished, stopped or failed) and its window closed.
    void runFinished(const QString &fieldKey);

private:
    struct Run {
        QString key;
        std::stop_source stop;
        std::unique_ptr<QObject> loadingWindow;
    };

    void deliver(KeyboardEventListener::KeyboardEventType type);
    // Closes the result window and lets its model go.
    void dropFloatWindow();
    // The trigger came where no field can be read: says why, where it can.
    void noticeUnreadable();
    QCoro::Task<void> readTrigger();
    void finishRun(const std::shared_ptr<Run> &run);
    std::optional<Request> conversationRequest(const QString &word, const QString &prompt);

    Environment m_env;
    std::unique_ptr<KeyboardEventListener> m_keyListener;
    QTimer m_debounce;
    std::optional<KeyboardEventListener::KeyboardEventType> m_pending;
    std::shared_ptr<StoredConversation> m_currentConversation;
    std::map<QString, std::shared_ptr<Run>> m_runs;
    std::unique_ptr<AutoCompletionFloatWindow> m_floatWindow;
};

} // namespace velmora
