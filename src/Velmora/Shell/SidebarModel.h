#pragma once

// The sidebar of a main window: its fixed entries, the Prompts, Recent chats
// and Archived chats lists (live queries of the store), the shortcut numbers,
// the rows' context menus and their effects, prompt creation and the links of
// the application's scheme. It owns no navigation state: it writes the scene
// of the window's RootViewModel.

#include "Velmora/Preferences/SettingsBacked.h"
#include "Velmora/Shell/RootViewModel.h"

#include <QFuture>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractItemModel;

namespace velmora {

class StoredConversation;
class ConversationRowsModel;
class ManagedObjectContext;
class SidebarListModel;
class NotificationBus;

class SettingsStore;
class UserSettings;

class SidebarModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(velmora::RootViewModel *root READ root WRITE setRoot NOTIFY rootChanged)
    // {kind (RootViewModel::SceneKind), title, number} per fixed entry, in order.
    Q_PROPERTY(QVariantList sceneItems READ sceneItems NOTIFY sceneItemsChanged)
    Q_PROPERTY(QAbstractItemModel *prompts READ prompts CONSTANT)
    Q_PROPERTY(QAbstractItemModel *recent READ recent CONSTANT)
    Q_PROPERTY(QAbstractItemModel *archived READ archived CONSTANT)
    // The scroll area's rows in one list: the fixed entries, then each
    // section's header and, while it is expanded, its conversations.
    Q_PROPERTY(QAbstractItemModel *rows READ rows CONSTANT)
    Q_PROPERTY(bool togglePrompts READ togglePrompts WRITE setTogglePrompts NOTIFY togglesChanged)
    Q_PROPERTY(bool toggleHistory READ toggleHistory WRITE setToggleHistory NOTIFY togglesChanged)
    Q_PROPERTY(bool toggleArchived READ toggleArchived WRITE setToggleArchived NOTIFY togglesChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool showError READ showError NOTIFY errorChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorChanged)

public:
    // Cloud usage: (used, limit) per product, or nothing when it could not be
    // read; the application's loader reads it on a worker thread.
    using UsageShares = std::optional<QList<QPair<double, double>>>;
    using UsageLoader = std::function<QFuture<UsageShares>(const QString &token)>;

    // Over the application's store, suites and bus.
    explicit SidebarModel(QObject *parent = nullptr);
    // Runs the next sidebar's queries on context ahead of it (the first
    // window's, while its files load) and makes their rows' models: the next
    // sidebar made on that context takes them. They are live, so what
    // changes meanwhile is in them.
    static void prefetchQueries(ManagedObjectContext &context);
    SidebarModel(ManagedObjectContext &context, SettingsStore &shared, SettingsStore &standard, UserSettings &settings,
                 NotificationBus *bus, QObject *parent = nullptr);
    ~SidebarModel() override;

    RootViewModel *root() const { return m_root; }
    void setRoot(RootViewModel *root);

    QVariantList sceneItems() const;
    QAbstractItemModel *prompts() const;
    QAbstractItemModel *recent() const;
    QAbstractItemModel *archived() const;
    QAbstractItemModel *rows() const;
    SidebarListModel &listRows() const { return *m_list; }
    ConversationRowsModel &promptRows() const { return *m_prompts; }
    ConversationRowsModel &recentRows() const { return *m_recent; }
    ConversationRowsModel &archivedRows() const { return *m_archived; }

    bool togglePrompts() const { return m_togglePrompts.value(); }
    void setTogglePrompts(bool value);
    bool toggleHistory() const { return m_toggleHistory.value(); }
    void setToggleHistory(bool value);
    bool toggleArchived() const { return m_toggleArchived.value(); }
    void setToggleArchived(bool value);
    double progress() const { return m_progress; }
    bool showError() const { return m_showError; }
    QString errorMessage() const { return m_errorMessage; }

    // The shortcut number of a Prompts or Recent chats row (0: none); only 1
    // to 9 become Ctrl+digit shortcuts.
    int shortcutNumber(const StoredConversation &conversation) const;
    // Ctrl+number: selects the fixed entry or the conversation row that
    // carries the number and is in view (its section expanded); a Recent
    // chats row wins over a Prompts row of another conversation. False when
    // no row carries it.
    Q_INVOKABLE bool selectNumber(int number);
    // Whether the row of a conversation in a section ("prompts", "recent",
    // "archived") shows as the current one. One chat is highlighted once: in
    // the list whose row opened it (selectedSection, the root's), else in
    // Recent or Archived chats, and in Prompts only when it is listed nowhere else.
    Q_INVOKABLE bool isHighlighted(const QString &conversationId, const QString &section,
                                   const QString &selectedSection = QString()) const;
    // Flips a section's toggle: "prompts", "recent" or "archived".
    Q_INVOKABLE void toggleSection(const QString &section);

    // The context menu of a row: {text, icon, action, destructive} entries and
    // {separator: true}. Actions: "pin", "unpin", "archive", "unarchive", "delete".
    Q_INVOKABLE QVariantList contextMenu(const QString &conversationId, bool isPrompt) const;
    // Runs an action of the context menu at once; a failure shows the error.
    Q_INVOKABLE void perform(const QString &action, const QString &conversationId, bool isPrompt);
    // The prompt sheet's submit: a new conversation with that system prompt,
    // then the window shows it. Returns its id, empty on failure.
    Q_INVOKABLE QString createPrompt(const QString &title, const QString &systemPrompt);
    // A link delivered to the window.
    Q_INVOKABLE void handleOpenURL(const QString &url);
    // Opens the settings window at a tab (asks the application), then tells the
    // settings window which page to show.
    Q_INVOKABLE void openSettings(const QString &tab = QStringLiteral("general"));
    Q_INVOKABLE void dismissError();
    // Reads the cloud usage again; progress follows when it has arrived.
    Q_INVOKABLE void updateProgress();

    void setUsageLoader(UsageLoader loader) { m_usageLoader = std::move(loader); }
    // Delay of the message hand-over and the settings-tab announcement (tests shorten them).
    void setHandOverDelays(int messageMs, int settingsTabMs);

Q_SIGNALS:
    void rootChanged();
    void sceneItemsChanged();
    void togglesChanged();
    void progressChanged();
    void errorChanged();
    // The application opens (or raises) the settings window.
    void settingsWindowRequested(const QString &tab);

private:
    static QCoro::Task<> applyProgress(QPointer<SidebarModel> self, QFuture<UsageShares> loading);
    std::shared_ptr<StoredConversation> conversation(const QString &id) const;
    void presentError(const QString &message);
    void postMessage(const std::optional<QString> &message, const QString &id);
    void onSharedValueChanged(const QString &key);
    void syncList();

    ManagedObjectContext &m_context;
    SettingsStore &m_shared;
    UserSettings &m_settings;
    NotificationBus &m_bus;
    QPointer<RootViewModel> m_root;
    SettingsBacked<bool> m_showTranslation;
    SettingsBacked<bool> m_showImageGeneration;
    SettingsBacked<bool> m_togglePrompts;
    SettingsBacked<bool> m_toggleHistory;
    SettingsBacked<bool> m_toggleArchived;
    std::unique_ptr<ConversationRowsModel> m_prompts;
    std::unique_ptr<ConversationRowsModel> m_recent;
    std::unique_ptr<ConversationRowsModel> m_archived;
    std::unique_ptr<SidebarListModel> m_list;
    QString m_newChatTitle;
    double m_progress = 0;
    bool m_showError = false;
    QString m_errorMessage;
    UsageLoader m_usageLoader;
    int m_messageDelayMs = 500;
    int m_settingsTabDelayMs = 200;
};

} // namespace velmora
