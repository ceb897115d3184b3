#pragma once

// The conversation window's logic over one ConversationState: the state it
// shows (adopted from the window, or built from a conversation id), what a
// submitted text does in each edit mode, the window's title and subtitle, the
// texts and actions of its alerts and sheets, the model chosen in its title
// menu, the actions of message rows (delete, copy, read aloud), pasting into
// the message field, and links that carry a message.
//
// A linked message is put into the input field for the user to send: it is
// never sent, never stored as a title or prompt, and only one open screen
// takes it (the one of its conversation, else the one in the active window).
//
// Every state field the screen shows is a property here; they all notify
// through changed(), the two that show the stored title also through
// titleChanged(), alone when only the title changed.

#include "Velmora/ChatInputBar/BottomBarModel.h"
#include "Velmora/ConversationState/RunningChats.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace velmora {

class StoredMessage;
class ConversationState;
class ManagedObjectContext;
class NotificationBus;
class UserSettings;

class ConversationScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Set by the window: a state it keeps, or the id of a stored conversation.
    Q_PROPERTY(QObject *conversationState READ stateObject WRITE setStateObject NOTIFY stateChanged)
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY conversationIdChanged)
    // Without a state or an id: the casual chat instead of a new chat.
    Q_PROPERTY(bool casualChat READ casualChat WRITE setCasualChat NOTIFY casualChatChanged)
    Q_PROPERTY(bool inPopover READ inPopover WRITE setInPopover NOTIFY inPopoverChanged)
    // Whether the screen's window is the active one (links without a conversation).
    Q_PROPERTY(bool windowActive READ windowActive WRITE setWindowActive NOTIFY windowActiveChanged)
    Q_PROPERTY(QObject *store READ storeObject NOTIFY stateChanged)
    // The input bar under the messages: it holds the text being written.
    Q_PROPERTY(velmora::BottomBarModel *inputBar READ inputBar WRITE setInputBar NOTIFY inputBarChanged)

    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY changed)
    Q_PROPERTY(int editMode READ editMode WRITE setEditMode NOTIFY changed)
    Q_PROPERTY(QString editText READ editText WRITE setEditText NOTIFY changed)
    Q_PROPERTY(bool isSending READ isSending NOTIFY changed)
    Q_PROPERTY(bool hasConversation READ hasConversation NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString model READ model NOTIFY changed)
    Q_PROPERTY(QString selectedProviderId READ selectedProviderId NOTIFY changed)
    Q_PROPERTY(QString screenName READ screenName NOTIFY changed)
    Q_PROPERTY(int fontSize READ fontSize NOTIFY settingsChanged)
    Q_PROPERTY(bool renderMarkdown READ renderMarkdown NOTIFY settingsChanged)

    Q_PROPERTY(bool showError READ showError WRITE setShowError NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool showSendError READ showSendError WRITE setShowSendError NOTIFY changed)
    Q_PROPERTY(QString sendFailureTitle READ sendFailureTitle NOTIFY changed)
    Q_PROPERTY(QString sendFailureMessage READ sendFailureMessage NOTIFY changed)
    Q_PROPERTY(bool showEmptyServicesGuide READ showEmptyServicesGuide WRITE setShowEmptyServicesGuide NOTIFY changed)
    Q_PROPERTY(QString gettingStartedMessage READ gettingStartedMessage NOTIFY changed)
    Q_PROPERTY(bool showConsentAlert READ showConsentAlert WRITE setShowConsentAlert NOTIFY changed)
    Q_PROPERTY(QString consentMessage READ consentMessage NOTIFY changed)
    Q_PROPERTY(bool showPromptChangeSheet READ showPromptChangeSheet WRITE setShowPromptChangeSheet NOTIFY changed)
    Q_PROPERTY(QString promptTitle READ promptTitle NOTIFY titleChanged)
    Q_PROPERTY(QString promptText READ promptText NOTIFY changed)
    Q_PROPERTY(bool showIconPicker READ showIconPicker WRITE setShowIconPicker NOTIFY changed)
    Q_PROPERTY(QString selectedIcon READ selectedIcon WRITE setSelectedIcon NOTIFY changed)
    // The symbols the icon sheet offers.
    Q_PROPERTY(QStringList iconChoices READ iconChoices CONSTANT)

public:
    // The cases of ConversationState::EditMode, in order.
    enum EditMode { Title, SystemPrompt, Shortcut, None };
    Q_ENUM(EditMode)

    // Over the application's store, settings and bus.
    explicit ConversationScreenModel(QObject *parent = nullptr);
    // Over the given ones (tests); a state built here uses them too.
    ConversationScreenModel(ManagedObjectContext &context, UserSettings &settings, NotificationBus &bus,
                            QObject *parent = nullptr);
    ~ConversationScreenModel() override;

    ConversationState *state() const;
    QObject *stateObject() const;
    // Adopts a state the caller keeps.
    void setStateObject(QObject *state);
    void setState(ConversationState *state);
    // A state built here, kept by the screen (a conversation by id, or a new chat).
    void adoptOwnedState(std::shared_ptr<ConversationState> state);
    QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString &id);
    bool casualChat() const { return m_casualChat; }
    void setCasualChat(bool value);
    bool inPopover() const { return m_inPopover; }
    void setInPopover(bool value);
    bool windowActive() const { return m_windowActive; }
    void setWindowActive(bool value);
    QObject *storeObject() const;
    BottomBarModel *inputBar() const { return m_inputBar; }
    void setInputBar(BottomBarModel *bar);

    QString input() const;
    void setInput(const QString &text);
    int editMode() const;
    void setEditMode(int mode);
    QString editText() const;
    void setEditText(const QString &text);
    bool isSending() const;
    bool hasConversation() const;
    QString title() const;
    QString subtitle() const;
    QString model() const;
    QString selectedProviderId() const;
    QString screenName() const;
    int fontSize() const;
    bool renderMarkdown() const;

    bool showError() const;
    void setShowError(bool value);
    QString errorMessage() const;
    bool showSendError() const;
    void setShowSendError(bool value);
    QString sendFailureTitle() const;
    QString sendFailureMessage() const;
    bool showEmptyServicesGuide() const;
    void setShowEmptyServicesGuide(bool value);
    QString gettingStartedMessage() const;
    bool showConsentAlert() const;
    void setShowConsentAlert(bool value);
    QString consentMessage() const;
    bool showPromptChangeSheet() const;
    void setShowPromptChangeSheet(bool value);
    QString promptTitle() const;
    QString promptText() const;
    bool showIconPicker() const;
    void setShowIconPicker(bool value);
    QString selectedIcon() const;
    void setSelectedIcon(const QString &icon);
    QStringList iconChoices() const;

    // The window shows another chat in this screen, once the chat shown has
    // left it (disappeared()): the state given, else one built for the id,
    // else a new chat; it appears at once.
    Q_INVOKABLE void showChat(QObject *state, const QString &conversationId);
    // Builds the state when the window gave none (the id it was given, else
    // the casual chat when asked for, else a new chat). Called once the
    // window has set what it has.
    Q_INVOKABLE void ensureState();
    // Applies a submitted text by the edit mode: a title, a system prompt or
    // a shortcut is stored, anything else is sent. Undefined text: the input
    // (or in an edit mode the edit text).
    Q_INVOKABLE void submit(const QVariant &text = {});
    Q_INVOKABLE void stop();
    // The send-failure alert's Resend.
    Q_INVOKABLE void resend();
    Q_INVOKABLE void consentAndSend();
    // The prompt sheet's Save; the failure text, empty on success.
    Q_INVOKABLE QString savePrompt(const QString &title, const QString &systemPrompt);
    // Run however the icon sheet closes.
    Q_INVOKABLE void iconSheetClosed();
    // The getting-started alert's buttons: "providers" or "mlx".
    Q_INVOKABLE void openSettingsPage(const QString &tab);
    // The title menu's choice of a model of a provider (an empty id: none).
    Q_INVOKABLE void selectModel(const QString &providerId, const QString &model);

    // Row actions. A delete that cannot be saved shows its failure and keeps the row.
    Q_INVOKABLE void deleteMessage(const QString &messageId);
    Q_INVOKABLE void copyMessage(const QString &messageId);
    // Hands the reply's text to the mail client.
    Q_INVOKABLE void shareMessage(const QString &messageId);
    Q_INVOKABLE void readAloud(const QString &messageId);
    Q_INVOKABLE void stopSpeech();


    // The screen was shown / left the window.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void disappeared();

    // The delay before the settings window is told its page (tests shorten it).
    void setSettingsTabDelay(int milliseconds) { m_settingsTabDelay = milliseconds; }

Q_SIGNALS:
    void stateChanged();
    void conversationIdChanged();
    void inputBarChanged();
    void inPopoverChanged();
    void casualChatChanged();
    void windowActiveChanged();
    void changed();
    void titleChanged();
    void settingsChanged();
    // The settings window is to be opened at a page.
    void settingsRequested(const QString &tab);

private:
    void connectState();
    void followConversation();
    void askForIconAfterReply(const QString &text);
    // Stores the text by the state's edit mode (not none); false when it is
    // refused (an invalid shortcut, whose error shows) and the mode stays.
    bool applyEdit(const QString &text);
    std::shared_ptr<StoredMessage> findMessage(const QString &messageId) const;
    void present(const QString &message);
    void saveConversationEdit(const std::function<void()> &edit);
    void linkReceived(const QMap<QString, QString> &link);
    void messageAdded(QObject *conversation, StoredMessage *message);
    bool claimsLink(const QMap<QString, QString> &link) const;

    ManagedObjectContext *m_context;
    UserSettings &m_settings;
    NotificationBus &m_bus;
    QPointer<ConversationState> m_state;
    QPointer<BottomBarModel> m_inputBar;
    std::shared_ptr<ConversationState> m_ownedState;
    // Chats of this screen that were left while they still work.
    RunningChats m_running;
    QMetaObject::Connection m_conversationConnection;
    QString m_conversationId;
    bool m_inPopover = false;
    bool m_casualChat = false;
    bool m_windowActive = false;
    bool m_ensureScheduled = false;
    int m_settingsTabDelay = 200;
};

} // namespace velmora
