#pragma once

// The rows of the message list over a conversation's message store: one row
// per user, assistant and separator message, oldest first, with everything a
// row shows decided here (header hiding, reply room, the reply's loading
// circle and action bar, cited sources, tool steps, image files).
//
// The list changes by rows, never by reset: a page of older messages is
// inserted above (a few rows a frame, the nearest first), new messages are
// appended, deleted ones removed, so the view keeps its delegates and its
// position. A streaming reply changes its
// stored message many times a second; those changes reach the view at most
// once per frame interval, as dataChanged of the roles that changed.
//
// It also carries out the list's side of scrolling: it reports the scroll
// geometry to the store (paging when the top comes near, whether content lies
// below the visible area) and turns the store's scroll requests into
// scrollRequested.
//
// Main thread.

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

class StoredMessage;
class ConversationMessageStore;
class NotificationBus;
class ToolService;
class MessageTextSource;
class ToolStep;

class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT

    // The ConversationState whose messages are shown (its store, tool service and bus).
    Q_PROPERTY(QObject *conversationState READ conversationState WRITE setConversationState NOTIFY storeChanged)
    // The ConversationMessageStore shown.
    Q_PROPERTY(QObject *store READ storeObject WRITE setStoreObject NOTIFY storeChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        MessageIdRole = Qt::UserRole + 1,
        RoleRole,
        ContentRole,
        ContentSourceRole,
        ReasoningRole,
        ModelRole,
        ModelNameRole,
        ImageUrlsRole,
        HideHeaderRole,
        ReplyRoomRole,
        ShowReplyRole,
        LoadingRole,
        ShowActionBarRole,
        QuotesRole,
        ToolStepsRole,
        CutNoteRole,
        // A user's text as its row lays it out: its beginning
        // (ChatRowRules::userTextHead), and whether text follows that.
        ContentHeadRole,
        ContentCutRole,
    };
    Q_ENUM(Role)

    enum Anchor { Top, Bottom, NoAnchor };
    Q_ENUM(Anchor)

    // Near top below this offset; content below the view beyond this distance.
    static constexpr double nearTopOffset = 100;
    static constexpr double bottomSlack = 50;

    explicit MessageListModel(QObject *parent = nullptr);
    ~MessageListModel() override;

    ConversationMessageStore *store() const;
    void setStore(ConversationMessageStore *store);
    QObject *conversationState() const;
    void setConversationState(QObject *state);
    QObject *storeObject() const;
    void setStoreObject(QObject *store);
    // Where tool runs go; the shared service and bus by default.
    void setToolServices(ToolService *tools, NotificationBus *bus);
    // The folder stored chat images are read from (this user's by default).
    void setChatImagesFolder(const QString &folder) { m_chatImagesFolder = folder; }
    // How often stored changes reach the view (one frame by default).
    void setFrameInterval(int milliseconds) { m_frame.setInterval(milliseconds); }
    // How many rows of an older page come in at a time, one frame apart.
    void setPageStep(int rows) { m_pageStep = std::max(1, rows); }

    int count() const { return int(m_rows.size()); }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The row of a message id; -1 when it has no row.
    Q_INVOKABLE int indexOf(const QString &messageId) const;
    Q_INVOKABLE QString idAt(int row) const;
    Q_INVOKABLE QObject *messageAt(int row) const;
    // The list's scroll geometry after a scroll or a size change: offset from
    // the top of the content, the content's height and the visible height.
    Q_INVOKABLE void updateScrollGeometry(double offset, double contentHeight, double visibleHeight);
    // The row at the top of the visible area (the paging anchor).
    Q_INVOKABLE void reportTopRow(int row);
    // Delivers the changes that wait for the next frame now.
    Q_INVOKABLE void flush();
    // Brings in the rest of an older page at once: the rows still to come
    // lie beyond the part of the list the view makes rows for.
    Q_INVOKABLE void finishPage();

    const std::shared_ptr<StoredMessage> &message(int row) const { return m_rows.at(size_t(row)).message; }
    // The tool steps of a row, for tests.
    QList<ToolStep *> toolSteps(int row) const;

Q_SIGNALS:
    void storeChanged();
    void countChanged();
    // The store asks for a row to be scrolled into view.
    void scrollRequested(const QString &messageId, int anchor, bool animated);
    // Rows were inserted above the loaded ones (a page of older messages).
    void pageInserted(int rows);

private:
    struct Row {
        std::shared_ptr<StoredMessage> message;
        QString id;
        QString role;
        bool hideHeader = false;
        bool replyRoom = false;
        bool hadContent = false;
        bool showReply = false;
        bool loading = false;
        bool showActionBar = false;
        QString cutNote;
        // The stored message above when the header hiding was last decided.
        bool factsKnown = false;
        std::weak_ptr<StoredMessage> above;
        QString content;
        QString contentHead;
        bool contentCut = false;
        // The content for the reply's renderer, which follows it in C++.
        std::unique_ptr<MessageTextSource> contentSource;
        std::optional<QString> reasoning;
        QString model;
        QVariantList quotes;
        QVariantList images;
        std::vector<ToolStep *> steps;
        QMetaObject::Connection connection;
    };

    void rebuild();
    Row makeRow(const std::shared_ptr<StoredMessage> &message, const QString &id);
    // Refreshes the derived values of a row; the roles that changed.
    QList<int> refresh(Row &row);
    // Header hiding and reply room of the rows whose place changed, or of every row.
    void refreshLayoutFacts(bool everyRow = false);
    void messageChanged(StoredMessage *message);
    void loadingChanged();
    void scrollRequestChanged();
    std::vector<ToolStep *> resolveSteps(const StoredMessage &message);
    QVariantList imagesOf(const StoredMessage &message) const;

    QPointer<QObject> m_state;
    QPointer<ConversationMessageStore> m_store;
    ToolService *m_tools = nullptr;
    NotificationBus *m_bus = nullptr;
    QString m_chatImagesFolder;
    std::vector<Row> m_rows;
    QHash<QString, ToolStep *> m_steps; // by reply id and call id, of the chat shown
    QSet<const StoredMessage *> m_dirty;
    QTimer m_frame;
    // Brings in the rest of an older page.
    QTimer m_pageRest;
    int m_pageStep = 2;
    bool m_pageWanted = false;
    bool m_scrollPending = false;
    bool m_nearTop = false;
};

} // namespace velmora
