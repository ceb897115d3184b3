// The conversation screen's real QML, offscreen on the software renderer:
// it opens at its end, pages back at the top with the anchor row kept at the
// top, follows a growing reply until the user scrolls up, shows rows by
// role with the reply room under the newest reply; its input bar sends on
// Return (or, in an edit mode, edits the title, prompt or shortcut), keeps a
// line break on Shift+Return, and takes pasted images. In the main window's
// detail area one chat after another opens at its end.

#include "ChatScreenFixture.h"

#include "Foundation/UuidText.h"
#include "Velmora/MessageRendering/MarkdownCache.h"
#include "Velmora/Shell/RootViewModel.h"

#include "Velmora/Persistence/PersistenceController.h"
#include "support/qml/QmlHarness.h"

#include <QAccessible>
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

const QUrl kScreen(QStringLiteral("qrc:/qt/qml/Velmora/ChatScreen/ConversationScreen.qml"));

class ConversationScreenViewTest : public testing::Test, public ChatScreenFixture {
protected:
    std::unique_ptr<BottomBarModel> bar = inputBar();
    QmlHarness h;
    std::shared_ptr<ConversationState> state;

    void open(const std::shared_ptr<StoredConversation> &conversation, QSize size = {960, 800})
    {
        state = std::make_shared<ConversationState>(conversation, context(), true, false, services());
        ASSERT_TRUE(h.load(kScreen,
                           {{"conversationState", QVariant::fromValue<QObject *>(state.get())},
                            {"inputBarModel", QVariant::fromValue<QObject *>(bar.get())}},
                           size))
            << h.errors().toStdString();
    }
    // The conversation's menu on its own, as the title bar's More button opens it.
    QObject *loadMenu(const std::shared_ptr<StoredConversation> &conversation)
    {
        state = std::make_shared<ConversationState>(conversation, context(), true, false, services());
        if (!h.loadData(R"(
            import QtQuick
            import Velmora.ChatScreen
            Item {
                width: 400; height: 600
                property var chat
                property alias menu: menu
                ConversationMenu { id: menu; conversationState: parent.chat }
            }
        )", {{"chat", QVariant::fromValue<QObject *>(state.get())}})) {
            ADD_FAILURE() << h.errors().toStdString();
            return nullptr;
        }
        return h.root()->property("menu").value<QObject *>();
    }
    // The row of a menu at index, as the menu lists it.
    static QQuickItem *menuRow(QObject *menu, int index)
    {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, index));
        return item;
    }
    // Opens the conversation and waits until its list holds `count` rows.
    void openWithRows(const std::shared_ptr<StoredConversation> &conversation, int count, QSize size = {960, 800})
    {
        ASSERT_NO_FATAL_FAILURE(open(conversation, size));
        ASSERT_TRUE(spinUntil([&] { return rows() && rows()->rowCount() == count; }));
    }
    // A conversation of one question and its reply.
    std::shared_ptr<StoredConversation> exchange(const QString &question, const QString &reply)
    {
        auto conversation = this->conversation();
        addMessage(conversation, "user", question);
        addMessage(conversation, "assistant", reply, QStringLiteral("gpt-4o"));
        return conversation;
    }
    // The main window's detail area, over a root model that makes each chat's
    // state as the window does; null when the view could not be loaded.
    std::unique_ptr<RootViewModel> showDetailView()
    {
        auto root = std::make_unique<RootViewModel>(
            context(), NavigationScene::Kind::newChat,
            [this](std::shared_ptr<StoredConversation> conversation, bool autoCreate, bool casual) {
                return std::make_shared<ConversationState>(std::move(conversation), context(), autoCreate, casual,
                                                           services());
            },
            &bus);
        const bool loaded = h.loadData(R"(
import QtQuick
import Velmora.Shell
Item {
    required property RootViewModel rootModel
    DetailView { anchors.fill: parent; rootModel: parent.rootModel }
})",
                                       {{"rootModel", QVariant::fromValue<QObject *>(root.get())}}, QSize(960, 800));
        EXPECT_TRUE(loaded) << h.errors().toStdString();
        return loaded ? std::move(root) : nullptr;
    }
    QQuickItem *field() const { return h.find<QQuickItem>("growingFieldText"); }
    QQuickItem *list() const { return h.find<QQuickItem>("messageList"); }
    MessageListModel *rows() const
    {
        return list() ? qobject_cast<MessageListModel *>(qvariant_cast<QObject *>(list()->property("model"))) : nullptr;
    }
    qreal contentY() const { return list()->property("contentY").toReal(); }
    bool atEnd() const
    {
        QQuickItem *view = list();
        return view->property("contentY").toReal()
            >= view->property("originY").toReal() + view->property("contentHeight").toReal() - view->height() - 2;
    }
    // Whether a text view in the list's row at index shows text.
    bool rowShows(int index, const QString &text) const
    {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
        const std::function<bool(QQuickItem *)> shows = [&](QQuickItem *item) {
            if (auto *document = item->property("textDocument").value<QQuickTextDocument *>();
                document && document->textDocument()->toPlainText().contains(text))
                return true;
            const auto children = item->childItems();
            return std::any_of(children.cbegin(), children.cend(), shows);
        };
        return row && shows(row);
    }
    int topRow() const
    {
        int index = -1;
        QMetaObject::invokeMethod(list(), "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, list()->width() / 2),
                                  Q_ARG(qreal, contentY() + 1));
        return index;
    }
};

TEST_F(ConversationScreenViewTest, OpensAtItsEndAndPagesBackWithTheAnchorRowAtTheTop)
{
    auto conversation = this->conversation();
    for (int i = 0; i < 40; ++i)
        addMessage(conversation, i % 2 ? "assistant" : "user", QStringLiteral("message %1\n\nsecond line").arg(i),
                   QStringLiteral("gpt-4o"));
    open(conversation);
    ASSERT_TRUE(spinUntil([&] { return rows() && rows()->rowCount() >= ConversationMessageStore::firstPageSize; }));
    // The store's request to show the newest row has been carried out.
    ConversationMessageStore &store = state->messagesStore();
    ASSERT_TRUE(spinUntil([&] { return store.scrollPositionID() == rows()->idAt(rows()->rowCount() - 1); }));
    h.settle();
    ASSERT_EQ(rows()->rowCount(), ConversationMessageStore::firstPageSize) << "no page loads at the opening";
    EXPECT_TRUE(atEnd()) << "opened at its end";
    EXPECT_FALSE(store.contentExceedBottomEdge());
    h.saveShot("ConversationScreen-opened");

    // Up to the top: the older page comes in above, the former top row stays on top.
    const QString anchor = rows()->idAt(0);
    // As a drag does it: the movement starts before the view moves.
    QMetaObject::invokeMethod(list(), "movementStarted");
    list()->setProperty("contentY", list()->property("originY").toReal());
    QMetaObject::invokeMethod(list(), "movementEnded");
    ASSERT_TRUE(spinUntil([&] { return rows()->rowCount() == 35; }));
    ASSERT_TRUE(spinUntil([&] { return topRow() == rows()->indexOf(anchor); }));
    EXPECT_EQ(rows()->indexOf(anchor), 20);
    h.settle();
    EXPECT_TRUE(store.contentExceedBottomEdge()) << "the scroll-to-bottom button shows";
    QQuickItem *button = h.find<QQuickItem>("scrollToBottomButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(spinUntil([&] { return button->opacity() > 0.99; }));
    h.click(button);
    ASSERT_TRUE(spinUntil([&] { return atEnd(); }));
}

// Opened at its end, the list makes the rows above its view over the next
// frames, as it does ahead of a scroll: the first frames of a scroll up then
// find their rows made instead of making them whole. So it does when the
// view moves again before they are made, as a reply that grows at the end
// moves it (and, on a slow machine, rows that reach their height late).
class RowsAboveTheEndTest : public ConversationScreenViewTest, public testing::WithParamInterface<bool> {};

TEST_P(RowsAboveTheEndTest, AreMadeAheadOfAScrollUp)
{
    const bool replyGrows = GetParam();
    auto conversation = this->conversation();
    QString tall;
    for (int line = 0; line < 8; ++line)
        tall += QStringLiteral("A paragraph of the message, line %1.\n\n").arg(line);
    std::shared_ptr<StoredMessage> last;
    for (int i = 0; i < ConversationMessageStore::firstPageSize; ++i)
        last = addMessage(conversation, i % 2 ? "user" : "assistant", tall, QStringLiteral("gpt-4o"));
    ASSERT_NO_FATAL_FAILURE(openWithRows(conversation, ConversationMessageStore::firstPageSize, {600, 500}));
    if (replyGrows) {
        // A frame per piece, each moving the view further down to the new end.
        // Eight pieces leave the reply short enough for the cache above the
        // view to reach two rows beyond it.
        ASSERT_TRUE(spinUntil([&] { return list()->property("contentY").toReal() > 0; }));
        QString text = tall;
        for (int piece = 0; piece < 8; ++piece) {
            text += QStringLiteral("\n\nPiece %1 of a growing reply.").arg(piece);
            last->setContent(text);
            ASSERT_TRUE(h.waitForFrame());
        }
        // The reply's row takes its last pieces at its next refresh, at the
        // streaming pace rather than at a frame, and the view follows them
        // down to the new end: it never took the rows it laid out meanwhile,
        // nor its own moves back within its bounds, for a scroll away.
        ASSERT_TRUE(spinUntil([&] { return rowShows(rows()->rowCount() - 1, QStringLiteral("Piece 7 of")); }));
        ASSERT_TRUE(list()->parentItem()->property("stickToBottom").toBool()) << "nobody scrolled away";
    }
    h.settle();
    ASSERT_TRUE(spinUntil([&] { return atEnd(); }));
    // The rows made wholly above the view.
    auto madeAbove = [&] {
        QList<int> above;
        for (int index = 0; index < rows()->rowCount(); ++index) {
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
            if (row && row->y() + row->height() <= contentY())
                above.append(index);
        }
        return above;
    };
    // The view starts on its cache after a pause of its own and makes its rows
    // a slice per frame: the test waits for them rather than for some time.
    EXPECT_TRUE(spinUntil([&] { return madeAbove().size() >= 2; }));
    h.settle();
    EXPECT_TRUE(atEnd()) << "rows made above do not move the view";
    EXPECT_FALSE(madeAbove().contains(0)) << "beyond the cache, rows wait until they are scrolled to";
}

INSTANTIATE_TEST_SUITE_P(ConversationScreenViewTest, RowsAboveTheEndTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) {
                             return info.param ? "WhileAReplyGrowsAtTheEnd" : "Opened";
                         });

TEST_F(ConversationScreenViewTest, FollowsAGrowingReplyUntilTheUserScrollsUp)
{
    auto conversation = this->conversation();
    for (int i = 0; i < 10; ++i)
        addMessage(conversation, i % 2 ? "assistant" : "user", QStringLiteral("line\n\nline\n\nline %1").arg(i));
    auto reply = addMessage(conversation, "assistant", QStringLiteral("Start"), QStringLiteral("gpt-4o"));
    ASSERT_NO_FATAL_FAILURE(openWithRows(conversation, 11, {600, 500}));
    h.settle();
    ASSERT_TRUE(atEnd());

    QString text = QStringLiteral("Start");
    for (int i = 0; i < 30; ++i) {
        text += QStringLiteral("\n\nParagraph %1 of a growing reply.").arg(i);
        reply->setContent(text);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(spinUntil([&] {
        h.settle();
        return atEnd() && rows()->data(rows()->index(10), MessageListModel::ContentRole).toString() == text;
    }));

    // The user scrolls up with the wheel: growth no longer moves the view.
    QQuickItem *view = list();
    const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(centre, h.window()->mapToGlobal(centre.toPoint()), QPoint(0, 0), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(h.window(), &wheel);
    }
    ASSERT_TRUE(spinUntil([&] { return !view->property("moving").toBool() && !atEnd(); }));
    const qreal held = contentY();
    text += QStringLiteral("\n\nOne more paragraph.");
    reply->setContent(text);
    h.settle();
    EXPECT_EQ(contentY(), held);
}

TEST_F(ConversationScreenViewTest, RowsByRoleWithReplyRoomAndTheFieldSends)
{
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (isTitleRequest(request))
            return textReply({QStringLiteral("Hi")});
        return textReply({QStringLiteral("Hello "), QStringLiteral("back")});
    });
    auto conversation = this->conversation();
    addMessage(conversation, "user", QStringLiteral("Earlier question"));
    addMessage(conversation, "assistant", QStringLiteral("Earlier answer"), QStringLiteral("gpt-4o"));
    addMessage(conversation, "separator", QString());
    ASSERT_NO_FATAL_FAILURE(openWithRows(conversation, 3));

    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(bar->conversation(), state.get()) << "the bar works on the screen's state";
    field()->forceActiveFocus();
    h.typeText(QStringLiteral("first line"));
    h.keyClick(Qt::Key_Return, Qt::ShiftModifier);
    h.typeText(QStringLiteral("second line"));
    EXPECT_EQ(bar->input(), QStringLiteral("first line\nsecond line"));
    EXPECT_TRUE(rows()->rowCount() == 3) << "Shift+Return sends nothing";
    h.keyClick(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return rows()->rowCount() == 5 && !state->isSending(); }));
    h.settle();
    EXPECT_TRUE(rows()->data(rows()->index(4), MessageListModel::ReplyRoomRole).toBool());
    // The newest reply's row keeps room below it: list height less 100.
    QQuickItem *view = list();
    // The view makes the new rows as it lays out, at its next frame.
    QQuickItem *last = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, 4));
        return last != nullptr;
    }));
    EXPECT_GE(last->height(), view->height() - 100);
    EXPECT_TRUE(bar->input().isEmpty()) << "a sent message leaves the field";
    h.saveShot("ConversationScreen-sent");
}

// A new chat asks for its icon after its title, and only when the title did
// not name it: a message (a pasted log of megabytes) is not sent a third time
// for a conversation already named.
TEST_F(ConversationScreenViewTest, TheIconIsAskedForAfterTheTitleAndOnlyWhenNoneCame)
{
    const auto kind = [](const RecordedRequest &request) {
        return isTitleRequest(request) ? QStringLiteral("title")
            : request.body.contains("SF Symbol") ? QStringLiteral("icon")
                                                 : QStringLiteral("reply");
    };
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named ? "the title came" : "the title was blank");
        const auto previous = state; // lives until the screen made of it is gone
        const int before = int(server.requests().size());
        server.setHandler([named](const RecordedRequest &request) -> std::optional<HttpScript> {
            if (isTitleRequest(request))
                return textReply({named ? QStringLiteral("Weather") : QStringLiteral("  ")});
            if (request.body.contains("SF Symbol"))
                return textReply({QStringLiteral("sun.max")});
            return textReply({QStringLiteral("Sunny")});
        });
        auto conversation = this->conversation();
        ASSERT_NO_FATAL_FAILURE(openWithRows(conversation, 0));
        field()->forceActiveFocus();
        h.typeText(QStringLiteral("What is the weather?"));
        h.keyClick(Qt::Key_Return);
        ASSERT_TRUE(spinUntil([&] { return rows()->rowCount() == 2 && !state->isWorking(); }));
        QTest::qWait(300);
        QStringList asked;
        const auto requests = server.requests();
        for (qsizetype i = before; i < requests.size(); ++i)
            asked << kind(requests[i]);
        EXPECT_EQ(asked, named ? QStringList({"reply", "title"}) : QStringList({"reply", "title", "icon"}));
        EXPECT_EQ(conversation->title(), named ? std::optional<QString>(QStringLiteral("Weather")) : std::nullopt);
        EXPECT_EQ(conversation->systemIcon(),
                  named ? std::nullopt : std::optional<QString>(QStringLiteral("sun.max")));
    }
}

// The items named so below item, in scene order.
QList<QQuickItem *> itemsNamed(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> out;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == name)
            out.append(child);
        out.append(itemsNamed(child, name));
    }
    return out;
}

QObject *loaded(QQuickItem *loader)
{
    return loader ? qvariant_cast<QObject *>(loader->property("item")) : nullptr;
}

// The reply's header (the model's icon and name) stays where it is when the
// first token of a reply that was waiting for it arrives.
TEST_F(ConversationScreenViewTest, TheModelLabelStaysPutFromWaitingToStreaming)
{
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (isTitleRequest(request))
            return textReply({QStringLiteral("Hi")});
        HttpScript script;
        script.head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
            .waitForGate("first")
            .body("data: " + sseChunk(textDelta(QStringLiteral("Hello"))) + "\n\n")
            .waitForGate("rest")
            .body("data: " + sseChunk("", "stop") + "\n\ndata: [DONE]\n\n");
        return script;
    });
    ASSERT_NO_FATAL_FAILURE(
        openWithRows(exchange(QStringLiteral("Earlier question"), QStringLiteral("Earlier answer")), 2));
    field()->forceActiveFocus();
    h.typeText(QStringLiteral("Hello?"));
    h.keyClick(Qt::Key_Return);
    ASSERT_TRUE(spinUntil([&] { return rows()->rowCount() == 4 && rows()->data(rows()->index(3), MessageListModel::LoadingRole).toBool(); }));
    // Where the label is drawn: a grab lays the scene out and renders it.
    auto named = [&](const char *name) -> QQuickItem * {
        QQuickItem *row = nullptr;
        QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 3));
        const QList<QQuickItem *> items = row ? itemsNamed(row, QString::fromLatin1(name)) : QList<QQuickItem *>();
        return items.size() == 1 && items[0]->isVisible() ? items[0] : nullptr;
    };
    auto header = [&]() -> std::optional<QPointF> {
        h.grab();
        QQuickItem *label = named("modelName");
        return label ? std::optional(label->mapToScene(QPointF(0, 0))) : std::nullopt;
    };
    const auto waiting = header();
    ASSERT_TRUE(waiting) << "the waiting reply shows its model";
    QQuickItem *dot = named("loadingDot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->mapToScene(QPointF(0, 0)).x(), waiting->x()) << "the dot starts under the name";
    h.saveShot("ConversationScreen-waiting");

    server.openGate("first");
    ASSERT_TRUE(spinUntil([&] { return rows()->data(rows()->index(3), MessageListModel::ContentRole).toString() == QStringLiteral("Hello"); }));
    const auto streaming = header();
    ASSERT_TRUE(streaming) << "the streaming reply shows its model";
    h.saveShot("ConversationScreen-streaming");
    EXPECT_EQ(streaming->x(), waiting->x());
    EXPECT_EQ(streaming->y(), waiting->y());

    server.openGate("rest");
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
}

// A row makes only the parts it shows (no scroll bar for code that fits, no
// loading dot or sources for a finished reply that cites nothing); the action
// bar of a finished reply is there and works by pointer and keyboard.
TEST_F(ConversationScreenViewTest, ARowMakesThePartsItShowsAndItsActionsWork)
{
    const QString reply = QStringLiteral("Two blocks:\n\n```python\nprint('hi')\n```\n\n```text\n")
                        + QStringLiteral("a very long line of code ").repeated(30) + QStringLiteral("\n```\n");
    ASSERT_NO_FATAL_FAILURE(openWithRows(exchange(QStringLiteral("Show me"), reply), 2));
    h.settle();

    const QList<QQuickItem *> bars = itemsNamed(list(), QStringLiteral("codeScrollBar"));
    ASSERT_EQ(bars.size(), 2);
    EXPECT_EQ(loaded(bars[0]), nullptr) << "code that fits has no scroll bar";
    auto *wideBar = qobject_cast<QQuickItem *>(loaded(bars[1]));
    ASSERT_TRUE(wideBar) << "wide code has its scroll bar";
    EXPECT_TRUE(wideBar->isVisible());
    EXPECT_LT(wideBar->property("size").toReal(), 1.0);
    EXPECT_EQ(loaded(h.find<QQuickItem>("loadingDot")), nullptr);
    EXPECT_EQ(loaded(h.find<QQuickItem>("sources")), nullptr);
    EXPECT_EQ(loaded(h.find<QQuickItem>("cutNote")), nullptr) << "a reply that ended whole has no note";
    ASSERT_TRUE(loaded(h.find<QQuickItem>("actionBar")));

    const QStringList labels{"Reading message", "Copy message", "Share message", "Delete message"};
    for (int i = 0; i < 4; ++i) {
        auto *action = h.find<QQuickItem>(QStringLiteral("action%1").arg(i));
        ASSERT_TRUE(action);
        EXPECT_TRUE(action->isVisible());
        EXPECT_EQ(action->property("accessibilityLabel").toString(), labels[i]);
    }
    auto *copy = h.find<QQuickItem>(QStringLiteral("action1"));
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    h.click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), reply);
    EXPECT_NE(qvariant_cast<QObject *>(copy->property("bounce")), nullptr) << "the press bounces";

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    copy->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(copy->hasActiveFocus());
    h.keyClick(Qt::Key_Space);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), reply) << "the keyboard reaches the actions";

    // The screen made by the QML keeps its own store: the reply view's
    // requests stand for what it does with them.
    QQuickItem *view = h.find<QQuickItem>(QStringLiteral("actionBar"))->parentItem()->parentItem()->parentItem();
    QSignalSpy removals(view, SIGNAL(deleteRequested()));
    QSignalSpy shares(view, SIGNAL(shareRequested()));
    h.click(h.find<QQuickItem>(QStringLiteral("action2")));
    h.click(h.find<QQuickItem>(QStringLiteral("action3")));
    EXPECT_EQ(shares.count(), 1);
    EXPECT_EQ(removals.count(), 1);
}

// A reply that did not end whole says so under its text, in its row.
TEST_F(ConversationScreenViewTest, AReplyCutShortSaysSoUnderItsText)
{
    auto conversation = exchange(QStringLiteral("Tell me"), QStringLiteral("The beginning of an answer"));
    auto stopped = addMessage(conversation, "assistant", QStringLiteral("Another beginning"), QStringLiteral("gpt-4o"));
    stopped->setStopReason(ConversationState::stoppedReason());
    context().save();
    ASSERT_NO_FATAL_FAILURE(openWithRows(conversation, 3));
    h.settle();
    const QList<QQuickItem *> notes = itemsNamed(list(), QStringLiteral("cutNoteText"));
    ASSERT_EQ(notes.size(), 1) << "only the reply stopped has a note";
    EXPECT_TRUE(notes[0]->isVisible());
    EXPECT_EQ(notes[0]->property("text").toString(), QStringLiteral("Stopped before the end"));
    QQuickItem *row = nullptr;
    QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, 2));
    ASSERT_NE(row, nullptr);
    const QList<QQuickItem *> replies = itemsNamed(row, QStringLiteral("reply"));
    ASSERT_EQ(replies.size(), 1);
    EXPECT_TRUE(row->isAncestorOf(notes[0]));
    EXPECT_GE(notes[0]->mapToItem(row, QPointF(0, 0)).y(),
              replies[0]->mapToItem(row, QPointF(0, replies[0]->height())).y())
        << "under the reply's text";
}

// A reply's row renders it once, at the font size and in the appearance in
// use: the rendering it keeps is the one a later view of it looks up.
TEST_F(ConversationScreenViewTest, AReplyRendersAtTheFontSizeAndInTheAppearanceInUse)
{
    const QString reply = QStringLiteral("A reply with `code` and **bold** text.");
    // The screen made by the QML reads the application's settings.
    const int sizeBefore = UserSettings::shared().fontSize();
    const auto restore = qScopeGuard([sizeBefore] { UserSettings::shared().setFontSize(sizeBefore); });
    UserSettings::shared().setFontSize(18);
    settings.setFontSize(18);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        MarkdownCache::shared().clear();
        h.setDark(dark);
        ASSERT_NO_FATAL_FAILURE(openWithRows(exchange(QStringLiteral("Ask"), reply), 2));
        h.settle();
        EXPECT_TRUE(MarkdownCache::shared().contains(reply, 18, dark));
        EXPECT_FALSE(MarkdownCache::shared().contains(reply, 18, !dark)) << "rendered in the other appearance";
        EXPECT_FALSE(MarkdownCache::shared().contains(reply, 14, false)) << "rendered at the default size first";
        EXPECT_FALSE(MarkdownCache::shared().contains(reply, 14, true)) << "rendered at the default size first";
        h.loadData("import QtQuick\nItem {}");
    }
}

// A paste into the screen's field: copied image files (capitals too) and
// image data become pending images, the files when both come; anything else
// is pasted as text.
TEST_F(ConversationScreenViewTest, PasteTable)
{
    TempDir dir;
    auto writeFile = [&](const QString &name, const char *format) {
        const QString path = dir.filePath(name);
        if (format) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(Qt::red);
            EXPECT_TRUE(image.save(path, format));
        } else {
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("%PDF-1.4");
        }
        return QUrl::fromLocalFile(path);
    };
    const QUrl upper = writeFile(QStringLiteral("SHOT.PNG"), "PNG");
    const QUrl jpeg = writeFile(QStringLiteral("b.jpg"), "JPEG");
    const QUrl pdf = writeFile(QStringLiteral("doc.pdf"), nullptr);
    QImage screenshot(4, 4, QImage::Format_RGB32);
    screenshot.fill(Qt::blue);

    struct Case {
        const char *name;
        QList<QUrl> urls;
        bool imageData;
        QString text;
        int images;
        QString inserted;
    };
    const Case cases[] = {
        {"an image file named in capitals", {upper}, false, "", 1, ""},
        {"two images and a PDF, in order", {upper, pdf, jpeg}, false, "", 2, ""},
        {"image data only (a screenshot)", {}, true, "", 1, ""},
        {"image files with the picture of one of them: the files", {upper, jpeg}, true, "", 2, ""},
        {"a PDF only is pasted as its name", {pdf}, false, "doc.pdf", 0, "doc.pdf"},
        {"text", {}, false, "plain words", 0, "plain words"},
    };
    open(conversation());
    ASSERT_TRUE(spinUntil([&] { return field() && field()->hasActiveFocus(); }));
    for (const Case &c : cases) {
        bar->setInput(QString());
        bar->setPendingImages({});
        auto *data = new QMimeData;
        if (!c.urls.isEmpty())
            data->setUrls(c.urls);
        if (c.imageData)
            data->setImageData(screenshot);
        if (!c.text.isEmpty())
            data->setText(c.text);
        QGuiApplication::clipboard()->setMimeData(data);
        h.keyClick(Qt::Key_V, Qt::ControlModifier);
        if (c.images > 0) {
            ASSERT_TRUE(spinUntil([&] { return bar->pendingImages().size() == c.images; })) << c.name;
        }
        h.settle();
        EXPECT_EQ(bar->pendingImages().size(), c.images) << c.name;
        EXPECT_EQ(bar->input(), c.inserted) << c.name;
        EXPECT_EQ(h.find<QQuickItem>("pendingImages")->isVisible(), c.images > 0) << c.name;
        if (c.images == 2)
            h.saveShot("ConversationScreen-pasted");
    }
}

// What waits beside the field to go with the next message shows in the bar:
// an attached image and a long pasted text (with its size), each with the
// button that takes it away, by pointer and by screen reader alike.
TEST_F(ConversationScreenViewTest, TheBarShowsTheAttachedImageAndPastedTextEachWithItsRemoveButton)
{
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("shot.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path, "PNG"));
    const QString log = QStringLiteral("12:00 INFO käse 😀 request served\n").repeated(1000);
    ASSERT_GT(log.size(), BottomBarModel::fieldTextLimit);
    open(conversation());
    ASSERT_TRUE(spinUntil([&] { return field() && field()->hasActiveFocus(); }));
    EXPECT_FALSE(h.find<QQuickItem>("pendingImages")->isVisible());
    EXPECT_FALSE(h.find<QQuickItem>("pastedText")->isVisible());

    for (const bool byScreenReader : {false, true}) {
        // Back in the field (a click on a button takes the keyboard).
        h.click(field());
        ASSERT_TRUE(spinUntil([&] { return field()->hasActiveFocus(); }));
        bar->setPendingImages({QUrl::fromLocalFile(path)});
        QGuiApplication::clipboard()->setText(log);
        h.keyClick(Qt::Key_V, Qt::ControlModifier);
        ASSERT_TRUE(spinUntil([&] { return bar->hasPastedText(); }));
        h.settle();
        QQuickItem *images = h.find<QQuickItem>("pendingImages");
        QQuickItem *chip = h.find<QQuickItem>("pastedText");
        ASSERT_TRUE(images->isVisible());
        ASSERT_TRUE(chip->isVisible());
        // Laid out at the next frame, the images' row and the chip take room.
        EXPECT_TRUE(spinUntil([&] { return images->height() > 0 && chip->width() > 0; }));
        ASSERT_EQ(QmlHarness::findIn<QQuickItem>(images, "pendingThumbnail")->property("source").toUrl(),
                  QUrl::fromLocalFile(path));
        // A screen reader reads the chip as its summary.
        const std::function<bool(QQuickItem *)> readsSummary = [&](QQuickItem *item) {
            const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(item);
            if (node && node->role() == QAccessible::StaticText && node->text(QAccessible::Name) == bar->pastedTextSummary())
                return true;
            const auto children = item->childItems();
            return std::any_of(children.cbegin(), children.cend(), readsSummary);
        };
        EXPECT_TRUE(readsSummary(chip));

        QQuickItem *removeImage = QmlHarness::findIn<QQuickItem>(images, "removeImage");
        QQuickItem *removeText = QmlHarness::findIn<QQuickItem>(chip, "removePastedText");
        ASSERT_TRUE(removeImage && removeText);
        // The chip first: it is under the images, which stay where they are.
        if (byScreenReader) {
            ASSERT_TRUE(h.accessiblePress(removeText));
            ASSERT_TRUE(h.accessiblePress(removeImage));
        } else {
            h.click(removeText);
            h.click(removeImage);
        }
        ASSERT_TRUE(spinUntil([&] { return bar->pendingImages().isEmpty() && !bar->hasPastedText(); }))
            << (byScreenReader ? "by screen reader" : "by pointer");
        h.settle();
        EXPECT_FALSE(images->isVisible());
        EXPECT_FALSE(chip->isVisible());
    }
}

// Text typed in the bar and submitted in one of the screen's edit modes edits
// the conversation (its title, system prompt or shortcut) and sends nothing;
// an invalid shortcut shows its error and stays in the field, the mode open.
TEST_F(ConversationScreenViewTest, TheBarSubmitsTypedTextInTheScreensEditMode)
{
    auto conversation = this->conversation();
    open(conversation);
    auto *screen = qobject_cast<ConversationScreenModel *>(h.root()->property("screen").value<QObject *>());
    ASSERT_TRUE(screen);
    h.settle();
    auto submitTyped = [&](int mode, const QString &text) {
        screen->setEditMode(mode);
        field()->forceActiveFocus();
        h.keyClick(Qt::Key_A, Qt::ControlModifier);
        h.typeText(text);
        h.keyClick(Qt::Key_Return);
    };

    submitTyped(ConversationScreenModel::Title, QStringLiteral("Travel plans"));
    EXPECT_EQ(conversation->title(), QStringLiteral("Travel plans"));
    EXPECT_EQ(screen->editMode(), ConversationScreenModel::None);
    EXPECT_TRUE(field()->property("text").toString().isEmpty());

    submitTyped(ConversationScreenModel::SystemPrompt, QStringLiteral("Answer briefly"));
    EXPECT_EQ(conversation->systemPrompt(), QStringLiteral("Answer briefly"));
    EXPECT_EQ(screen->editMode(), ConversationScreenModel::None);

    submitTyped(ConversationScreenModel::Shortcut, QStringLiteral("two words"));
    EXPECT_EQ(screen->editMode(), ConversationScreenModel::Shortcut);
    EXPECT_EQ(screen->errorMessage(),
              QStringLiteral("It is not allowed to use white spaces or new lines in a shortcut."));
    QObject *alert = h.find<QObject>("errorAlert");
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->property("opened").toBool()) << "the error shows";
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("two words")) << "kept to be corrected";
    EXPECT_FALSE(conversation->shortcut().has_value());
    QMetaObject::invokeMethod(alert, "close");
    h.settle();

    submitTyped(ConversationScreenModel::Shortcut, QStringLiteral("/poet2"));
    EXPECT_EQ(conversation->shortcut(), QStringLiteral("poet2"));
    EXPECT_EQ(screen->editMode(), ConversationScreenModel::None);

    EXPECT_TRUE(storedMessages(conversation->id()).empty()) << "nothing was sent";
    EXPECT_FALSE(state->isSending());
}

// The menus and sheets are made when first wanted and then work as before:
// the conversation menu opens from its button, the prompt sheet when the
// state asks for it.
TEST_F(ConversationScreenViewTest, MenusAndSheetsOpenWhenFirstWanted)
{
    auto conversation = this->conversation();
    open(conversation);
    h.settle();
    EXPECT_EQ(h.find<QObject>("conversationMenu"), nullptr) << "not built with the screen";
    EXPECT_EQ(h.find<QObject>("promptSheet"), nullptr);

    QQuickItem *button = h.find<QQuickItem>("conversationMenuButton");
    ASSERT_TRUE(button);
    ASSERT_TRUE(spinUntil([&] {
        h.click(button);
        QObject *menu = h.find<QObject>("conversationMenu");
        return menu && menu->property("opened").toBool();
    }));

    state->setShowPromptChangeSheet(true);
    h.settle();
    QObject *sheet = h.find<QObject>("promptSheet");
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->property("opened").toBool());
    QMetaObject::invokeMethod(sheet, "close");
    h.settle();
    EXPECT_FALSE(state->showPromptChangeSheet()) << "closing clears the state's flag";
}

// The conversation menu's rows carry their symbols (the thermometer follows
// the temperature) and the submenus read out their current values.
TEST_F(ConversationScreenViewTest, TheConversationMenuShowsItsSymbolsAndLabels)
{
    auto conversation = this->conversation();
    conversation->setTemperature(1.4);
    QObject *menu = loadMenu(conversation);
    ASSERT_TRUE(menu);
    QMap<QString, QQuickItem *> rows;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *item = menuRow(menu, i);
        if (item && !item->inherits("QQuickMenuSeparator"))
            rows.insert(item->property("text").toString(), item);
    }
    struct Expected {
        const char *row, *symbol, *spoken;
    };
    for (const Expected &e : {Expected{"Temperature", "thermometer.high", "Temperature, 1.4"},
                              Expected{"Context Messages", "clock.arrow.circlepath", "Context Messages, 20"},
                              Expected{"Read Aloud", "speaker.wave.2", "Read Aloud"},
                              Expected{"Delete Messages", "trash", "Delete Messages"},
                              Expected{"Archive", "archivebox", "Archive"}}) {
        QQuickItem *row = rows.value(QString::fromLatin1(e.row));
        ASSERT_NE(row, nullptr) << e.row;
        EXPECT_EQ(row->property("shownSymbol").toString(), QString::fromLatin1(e.symbol)) << e.row;
        EXPECT_EQ(row->property("accessibleText").toString(), QString::fromLatin1(e.spoken)) << e.row;
    }
    // The chosen temperature is marked by the checkmark symbol, on one entry.
    QObject *temperature = menu->findChild<QObject *>("temperatureMenu");
    ASSERT_TRUE(temperature);
    int marked = 0;
    for (int i = 0; i < temperature->property("count").toInt(); ++i) {
        QQuickItem *item = menuRow(temperature, i);
        marked += item && item->property("marked").toBool();
    }
    EXPECT_EQ(marked, 1);
}

// The Context Messages submenu keeps one separator, before 100, however often
// the count changes.
TEST_F(ConversationScreenViewTest, TheContextMessagesSubmenuKeepsOneSeparator)
{
    auto conversation = this->conversation();
    QObject *menu = loadMenu(conversation);
    ASSERT_TRUE(menu);
    QObject *submenu = menu->findChild<QObject *>("contextMessagesMenu");
    ASSERT_TRUE(submenu);
    auto *menuModel = menu->property("model").value<QObject *>();
    ASSERT_TRUE(menuModel);
    const auto labels = [&] {
        QStringList found;
        const int count = submenu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem *item = menuRow(submenu, i);
            if (!item)
                found.append(QStringLiteral("?"));
            else
                found.append(item->inherits("QQuickMenuSeparator") ? QStringLiteral("-")
                                                                   : item->property("text").toString());
        }
        return found;
    };
    QStringList expected;
    for (int n = 0; n <= 20; ++n)
        expected.append(QString::number(n));
    expected << QStringLiteral("-") << QStringLiteral("100");
    EXPECT_EQ(labels(), expected);
    for (int count : {5, 100, 7}) {
        QMetaObject::invokeMethod(menuModel, "chooseContextCount", Q_ARG(int, count));
        h.settle();
        EXPECT_EQ(labels(), expected) << "after choosing " << count;
    }
}

// An entry of the submenus whose entries are made again on every choice,
// clicked, closes its submenu and the menu as any entry does, and its choice
// is made.
TEST_F(ConversationScreenViewTest, AChosenSubmenuEntryClosesItsMenus)
{
    auto conversation = this->conversation();
    QObject *menu = loadMenu(conversation);
    ASSERT_TRUE(menu);
    const auto rowOf = [](QObject *of, const QString &text) -> QQuickItem * {
        for (int i = 0; i < of->property("count").toInt(); ++i) {
            QQuickItem *item = menuRow(of, i);
            if (item && item->property("text").toString() == text)
                return item;
        }
        return nullptr;
    };
    struct Case {
        const char *submenu, *row, *entry, *spoken;
    };
    for (const Case &c : {Case{"contextMessagesMenu", "Context Messages", "5", "Context Messages, 5"},
                          Case{"temperatureMenu", "Temperature", "0.4", "Temperature, 0.4"}}) {
        SCOPED_TRACE(c.entry);
        QObject *submenu = menu->findChild<QObject *>(QString::fromLatin1(c.submenu));
        ASSERT_TRUE(submenu);
        QMetaObject::invokeMethod(menu, "open");
        ASSERT_TRUE(spinUntil([&] { h.settle(); return menu->property("opened").toBool(); }));
        QQuickItem *row = rowOf(menu, QString::fromLatin1(c.row));
        ASSERT_TRUE(row);
        h.click(row);
        ASSERT_TRUE(spinUntil([&] { h.settle(); return submenu->property("opened").toBool(); }));
        QQuickItem *entry = rowOf(submenu, QString::fromLatin1(c.entry));
        ASSERT_TRUE(entry);
        h.click(entry);
        EXPECT_TRUE(spinUntil([&] {
            h.settle();
            return !submenu->property("visible").toBool() && !menu->property("visible").toBool();
        })) << "the menus stay open";
        EXPECT_EQ(row->property("accessibleText").toString(), QString::fromLatin1(c.spoken));
    }
}

// A folded tool output takes the room of its one line, unfolded of all of them.
TEST_F(ConversationScreenViewTest, AFoldedToolOutputIsOneLineHigh)
{
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ChatScreen/BlurBottomText.qml")),
                       {{"text", QStringLiteral("one\ntwo\nthree\nfour\nfive\nsix")}, {"width", 300}}))
        << h.errors().toStdString();
    QQuickItem *output = h.rootItem();
    QQuickItem *text = h.find<QQuickItem>("outputText");
    ASSERT_TRUE(output && text);
    const double whole = text->implicitHeight();
    EXPECT_LT(output->implicitHeight(), whole / 2) << "folded";
    EXPECT_DOUBLE_EQ(output->implicitHeight(), text->height() + 20);
    output->setProperty("toggled", true);
    h.settle();
    EXPECT_DOUBLE_EQ(output->implicitHeight(), whole + 20);
}

// The casual chat's menu-bar item opens the casual chat, with its messages;
// a conversation's item opens that conversation.
TEST_F(ConversationScreenViewTest, MenuBarPopupsOpenTheirOwnChat)
{
    ManagedObjectContext &appContext = defaultViewContext();
    auto casualRow = appContext.insertNew<StoredMessage>();
    casualRow->setId(QUuid::createUuid());
    casualRow->setRole(QStringLiteral("user"));
    casualRow->setContent(QStringLiteral("said in the casual chat"));
    casualRow->setCreatedAt(1);
    appContext.save();
    auto stored = ConversationManager(appContext).create(QUuid::createUuid(), QStringLiteral("Pinned"), std::nullopt);

    QQmlComponent component(&h.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Shell/MenuBarPopup.qml")));
    const auto open = [&](const QString &id) {
        std::unique_ptr<QQuickWindow> popup(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{"menuBarId", id}, {"conversationTitle", QStringLiteral("x")}})));
        EXPECT_TRUE(popup) << component.errorString().toStdString();
        return popup;
    };
    const auto stateOf = [&](QQuickWindow &popup) -> ConversationState * {
        ConversationScreenModel *screen = nullptr;
        spinUntil([&] {
            screen = popup.findChild<ConversationScreenModel *>();
            return screen && screen->state();
        });
        return screen ? screen->state() : nullptr;
    };

    auto casual = open(QStringLiteral("casual"));
    ASSERT_TRUE(casual);
    ConversationState *state = stateOf(*casual);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->loadCasualChat()) << "the casual chat, not a new chat";
    EXPECT_FALSE(state->autoCreateConversation());
    EXPECT_TRUE(spinUntil([&] { return state->messagesStore().messages().size() == 1; }));

    auto pinned = open(uuidText(*stored->id()));
    ASSERT_TRUE(pinned);
    state = stateOf(*pinned);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->conversation(), stored);
    EXPECT_FALSE(state->loadCasualChat());
}

// The main window's detail area shows one chat after another in the screen it
// has: each opens at its own end, from the first frame that shows it, with an
// empty field; a screen of another kind replaces it.
TEST_F(ConversationScreenViewTest, ChatAfterChatInTheWindowOpensAtItsEnd)
{
    auto first = conversation();
    auto second = conversation();
    for (int i = 0; i < 30; ++i) {
        addMessage(first, i % 2 ? "assistant" : "user", QStringLiteral("first chat, message %1").arg(i));
        // Replies far taller than their questions: the list's guess of the
        // rows it has not made yet is off.
        const QString reply = i == 29 ? QString() : QStringLiteral("\n\n```\nline 1\nline 2\nline 3\nline 4\n```\n\nafter");
        addMessage(second, i % 2 ? "assistant" : "user", QStringLiteral("second chat, message %1").arg(i) + (i % 2 ? reply : QString()));
    }
    const std::unique_ptr<RootViewModel> root = showDetailView();
    ASSERT_TRUE(root);
    auto newestShown = [&](const QString &text) {
        return spinUntil([&] {
            h.settle();
            MessageListModel *model = rows();
            if (!model || model->conversationState() != root->chatState() || model->rowCount() == 0 || !atEnd())
                return false;
            const QModelIndex last = model->index(model->rowCount() - 1);
            return model->data(last, model->roleNames().key("content")).toString() == text;
        });
    };

    root->selectChat(first->id()->toString());
    EXPECT_TRUE(newestShown("first chat, message 29"));
    QQuickItem *screenList = list();
    field()->forceActiveFocus();
    h.typeText(QStringLiteral("a draft"));
    EXPECT_EQ(field()->property("text").toString(), QStringLiteral("a draft"));

    bool firstFrameAtEnd = false;
    int frames = 0;
    const auto frame = QObject::connect(h.window(), &QQuickWindow::frameSwapped, h.window(), [&] {
        if (frames++ == 0)
            firstFrameAtEnd = atEnd();
    });
    root->selectChat(second->id()->toString());
    EXPECT_TRUE(newestShown("second chat, message 29"));
    // On a busy machine the list can be at its end before a frame is drawn.
    EXPECT_TRUE(spinUntil([&] { return frames > 0; }));
    QObject::disconnect(frame);
    EXPECT_TRUE(firstFrameAtEnd) << "the first frame of the next chat shows its end; frames " << frames;
    EXPECT_EQ(list(), screenList) << "the screen shown takes the next chat";
    EXPECT_TRUE(field()->property("text").toString().isEmpty());
    // The rows above the end wait for the end to be drawn, and then come:
    // the list scrolls up into rows already made.
    EXPECT_TRUE(spinUntil([&] {
        h.settle();
        const qreal top = screenList->property("contentY").toReal();
        QQuickItem *content = screenList->property("contentItem").value<QQuickItem *>();
        return screenList->property("cacheBuffer").toInt() > 0 && content
            && std::any_of(content->childItems().cbegin(), content->childItems().cend(),
                           [top](QQuickItem *row) { return row->isVisible() && row->y() + row->height() < top; });
    })) << "no row was made above the view";

    root->selectFixed(RootViewModel::Translation);
    h.settle();
    EXPECT_EQ(list(), nullptr);
    h.loadData("import QtQuick\nItem {}"); // before the model it shows goes
}


// The items below item whose class (a QML file's type) has the name in it.
QList<QQuickItem *> itemsOfType(QQuickItem *item, const char *type)
{
    QList<QQuickItem *> out;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (QByteArray(child->metaObject()->className()).contains(type))
            out.append(child);
        out.append(itemsOfType(child, type));
    }
    return out;
}

// The first chat the window's list shows opens with the rows of its end
// made from their real heights, and each reply's text is laid out at the
// reply's width once: made with its row, a reply used to lay its text out
// at the least width first (every word on a line of its own) and again at
// its own, and the list placed its end from its guess of the rows it had
// not made, making a view's height of rows above the last to drop them.
TEST_F(ConversationScreenViewTest, TheFirstChatOpensWithTheRowsItShowsEachTextLaidOutOnce)
{
    auto conversation = this->conversation();
    for (int i = 0; i < 30; ++i) {
        // Replies far taller than their questions.
        addMessage(conversation, i % 2 ? "assistant" : "user",
                   i % 2 ? QStringLiteral("Reply %1 has a paragraph long enough to wrap in the view, with words and "
                                          "more words after them, and another sentence.\n\n```cpp\nint x = %1;\n"
                                          "int y = x * 2;\nreturn y;\n```\n\n- a point\n- another point\n- a third")
                                .arg(i)
                         : QStringLiteral("Question %1?").arg(i),
                   QStringLiteral("gpt-4o"));
    }
    const std::unique_ptr<RootViewModel> root = showDetailView();
    ASSERT_TRUE(root);
    h.settle();
    int made = -1;
    int inView = -1;
    const auto frame = QObject::connect(h.window(), &QQuickWindow::frameSwapped, h.window(), [&] {
        QQuickItem *view = list();
        MessageListModel *model = rows();
        if (made >= 0 || !view || !model || model->conversationState() != root->chatState() || model->rowCount() == 0)
            return;
        QQuickItem *content = view->property("contentItem").value<QQuickItem *>();
        const qreal top = view->property("contentY").toReal();
        const QList<QQuickItem *> all = itemsOfType(content, "MessageRow");
        made = int(all.size());
        inView = int(std::count_if(all.cbegin(), all.cend(), [&](QQuickItem *row) {
            return row->isVisible() && row->y() < top + view->height() && row->y() + row->height() > top;
        }));
    });
    root->selectChat(conversation->id()->toString());
    ASSERT_TRUE(spinUntil([&] { return made >= 0; }));
    QObject::disconnect(frame);
    ASSERT_GT(inView, 0);
    // Besides those in view, the rows the list made at its top when the
    // chat came, which the end's rows take again.
    EXPECT_LE(made, 2 * inView) << made << " rows made for " << inView << " in view";
    ASSERT_TRUE(spinUntil([&] {
        h.settle();
        return atEnd();
    }));
    MessageListModel *model = rows();
    QQuickItem *newest = nullptr;
    QMetaObject::invokeMethod(list(), "itemAtIndex", Q_RETURN_ARG(QQuickItem *, newest),
                              Q_ARG(int, model->rowCount() - 1));
    ASSERT_NE(newest, nullptr);
    const QList<QQuickItem *> texts = itemsOfType(newest, "AttributedTextView");
    ASSERT_EQ(texts.size(), 2) << "the paragraph and the list";
    for (QQuickItem *text : texts)
        EXPECT_EQ(text->property("revision").toInt(), 1) << "laid out again at another width";
    h.loadData("import QtQuick\nItem {}"); // before the model it shows goes
}

// A named item inside an open popup (several alerts of a chat share their
// buttons' names, and a closed one is kept once made).
QQuickItem *inPopup(QObject *popup, const QString &name)
{
    auto *content = popup ? qvariant_cast<QQuickItem *>(popup->property("contentItem")) : nullptr;
    if (!content)
        return nullptr;
    if (content->objectName() == name)
        return content;
    const auto named = itemsNamed(content, name);
    return named.isEmpty() ? nullptr : named.front();
}

// The chat's alerts as a user meets them: a failed send offers Resend, which
// sends the same text again; a model that no provider serves offers the
// settings' providers or local models; the consent alert sends once agreed
// and stores the agreement, Cancel sends nothing; the icon sheet stores the
// icon clicked. Each alert clears its flag when it closes.
TEST_F(ConversationScreenViewTest, TheChatsAlertsDoWhatTheirButtonsSay)
{
    int failures = 1;
    server.setHandler([&](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (isTitleRequest(request))
            return textReply({QStringLiteral("Hi")});
        if (failures > 0) {
            --failures;
            return HttpScript::json(500, R"({"error":{"message":"the model is resting"}})");
        }
        return textReply({QStringLiteral("Back again")});
    });
    auto conversation = this->conversation();
    ASSERT_NO_FATAL_FAILURE(open(conversation));
    auto *screen = qvariant_cast<ConversationScreenModel *>(h.root()->property("screen"));
    ASSERT_TRUE(screen);
    auto popupOpen = [&](const char *name) {
        QObject *popup = nullptr;
        const bool ok = spinUntil([&] {
            h.settle();
            popup = h.find<QObject>(QString::fromLatin1(name));
            return popup && popup->property("opened").toBool();
        });
        return ok ? popup : nullptr;
    };
    auto sendTyped = [&](const QString &text) {
        field()->forceActiveFocus();
        h.typeText(text);
        h.keyClick(Qt::Key_Return);
    };
    auto chatRequests = [&] {
        int count = 0;
        for (const RecordedRequest &request : server.requests())
            count += isTitleRequest(request) ? 0 : 1;
        return count;
    };

    // A failed send, then Resend.
    sendTyped(QStringLiteral("are you there"));
    QObject *failure = popupOpen("sendFailureAlert");
    ASSERT_TRUE(failure);
    EXPECT_FALSE(failure->property("title").toString().isEmpty());
    EXPECT_EQ(chatRequests(), 1);
    ASSERT_TRUE(inPopup(failure, "alertButton1"));
    EXPECT_EQ(inPopup(failure, "alertButton1")->property("text").toString(), QStringLiteral("Resend"));
    h.click(inPopup(failure, "alertButton1"));
    ASSERT_TRUE(spinUntil([&] { return chatRequests() == 2 && !state->isSending(); }));
    EXPECT_NE(server.requests().back().body.indexOf("are you there"), -1) << "the same text goes again";
    EXPECT_FALSE(screen->showSendError());
    ASSERT_TRUE(spinUntil([&] {
        h.settle();
        return rows() && rows()->rowCount() >= 2
            && rows()->data(rows()->index(rows()->rowCount() - 1), rows()->roleNames().key("content")).toString()
                   == QStringLiteral("Back again");
    }));

    // No provider serves the chat's model: the guide, and its two ways out.
    state->setConversationValue(StoredConversation::Model, QStringLiteral("served-by-nobody"));
    state->setConversationValue(StoredConversation::ProviderID, QUuid::createUuid());
    QSignalSpy settingsAsked(screen, &ConversationScreenModel::settingsRequested);
    struct GuideCase {
        const char *button;
        const char *tab;
    };
    for (const GuideCase &c : {GuideCase{"alertButton0", "providers"}, GuideCase{"alertButton1", "mlx"}}) {
        SCOPED_TRACE(c.button);
        sendTyped(QStringLiteral("hello?"));
        QObject *guide = popupOpen("gettingStartedAlert");
        ASSERT_TRUE(guide);
        h.click(inPopup(guide, QString::fromLatin1(c.button)));
        ASSERT_TRUE(spinUntil([&] { return !settingsAsked.isEmpty(); }));
        EXPECT_EQ(settingsAsked.takeFirst().at(0).toString(), QString::fromLatin1(c.tab));
        h.settle();
        EXPECT_FALSE(screen->showEmptyServicesGuide());
        EXPECT_EQ(chatRequests(), 2) << "nothing is sent";
        EXPECT_EQ(bar->input(), QStringLiteral("hello?")) << "the text stays in the field";
        bar->setInput(QString());
    }
    state->setConversationValue(StoredConversation::Model, QStringLiteral("test-model"));
    state->setConversationValue(StoredConversation::ProviderID, providerId);

    // The consent alert: Cancel sends nothing, Agree & Continue sends once.
    settings.setThirdPartyDataSharingConsented(false);
    sendTyped(QStringLiteral("not this one"));
    QObject *consent = popupOpen("consentAlert");
    ASSERT_TRUE(consent);
    EXPECT_NE(consent->property("message").toString().indexOf(QStringLiteral("OpenAI Compatible")), -1);
    h.click(inPopup(consent, "alertButton0")); // Cancel
    h.settle();
    EXPECT_FALSE(screen->showConsentAlert());
    EXPECT_FALSE(settings.thirdPartyDataSharingConsented());
    ASSERT_TRUE(spinUntil([&] { return !state->isSending(); }));
    EXPECT_EQ(chatRequests(), 2) << "nothing leaves the machine";
    sendTyped(QStringLiteral("one more"));
    consent = popupOpen("consentAlert");
    ASSERT_TRUE(consent);
    h.click(inPopup(consent, "alertButton1")); // Agree & Continue
    ASSERT_TRUE(spinUntil([&] { return chatRequests() == 3 && !state->isSending(); }));
    EXPECT_TRUE(settings.thirdPartyDataSharingConsented());
    EXPECT_NE(server.requests().back().body.indexOf("one more"), -1);

    // The icon sheet: a click on a symbol stores it as the chat's icon.
    screen->setShowIconPicker(true);
    QObject *icons = popupOpen("iconSheet");
    ASSERT_TRUE(icons);
    const QStringList choices = screen->iconChoices();
    ASSERT_GE(choices.size(), 3);
    QQuickItem *grid = inPopup(icons, "iconGrid");
    ASSERT_TRUE(grid);
    QQuickItem *cell = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        h.settle();
        QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, cell), Q_ARG(int, 2));
        return cell && cell->width() > 0;
    }));
    h.click(cell);
    ASSERT_TRUE(spinUntil([&] { return !screen->showIconPicker(); }));
    EXPECT_EQ(state->conversation()->systemIcon(), choices.at(2));
    EXPECT_EQ(screen->selectedIcon(), choices.at(2));
    h.saveShot("ConversationScreen-afterAlerts");
}

// The prompt sheet shows the chat's name and system prompt; Cancel keeps
// them, Save is refused while the prompt is empty and stores what was typed.
TEST_F(ConversationScreenViewTest, ThePromptSheetChangesTheChatOnlyOnSave)
{
    auto conversation = this->conversation();
    conversation->setTitle(QStringLiteral("Old name"));
    conversation->setSystemPrompt(QStringLiteral("Be brief"));
    context().save();
    ASSERT_NO_FATAL_FAILURE(open(conversation));
    auto *screen = qvariant_cast<ConversationScreenModel *>(h.root()->property("screen"));
    ASSERT_TRUE(screen);
    auto openSheet = [&]() -> QObject * {
        screen->setShowPromptChangeSheet(true);
        QObject *sheet = nullptr;
        const bool ok = spinUntil([&] {
            h.settle();
            sheet = h.find<QObject>("promptSheet");
            return sheet && sheet->property("opened").toBool();
        });
        return ok ? sheet : nullptr;
    };
    auto text = [&](const char *name) { return h.find<QQuickItem>(QString::fromLatin1(name))->property("text").toString(); };
    auto replaceText = [&](const char *name, const QString &with) {
        QQuickItem *field = h.find<QQuickItem>(QString::fromLatin1(name));
        h.click(field);
        h.keyClick(Qt::Key_A, Qt::ControlModifier);
        h.keyClick(Qt::Key_Backspace);
        h.typeText(with);
    };

    ASSERT_TRUE(openSheet());
    EXPECT_EQ(text("promptSheetTitle"), QStringLiteral("Change prompt"));
    EXPECT_EQ(text("promptTitleField"), QStringLiteral("Old name"));
    EXPECT_EQ(text("promptTextField"), QStringLiteral("Be brief"));
    replaceText("promptTextField", QStringLiteral("Be kind"));
    h.click(h.find<QQuickItem>("promptCancel"));
    ASSERT_TRUE(spinUntil([&] { return !screen->showPromptChangeSheet(); }));
    EXPECT_EQ(conversation->systemPrompt(), QStringLiteral("Be brief")) << "Cancel changes nothing";

    ASSERT_TRUE(openSheet());
    EXPECT_EQ(text("promptTextField"), QStringLiteral("Be brief")) << "a new opening shows the stored prompt";
    replaceText("promptTextField", QString());
    QQuickItem *save = h.find<QQuickItem>("promptSaveButton");
    EXPECT_FALSE(save->isEnabled()) << "no empty prompt";
    replaceText("promptTextField", QStringLiteral("Be kind"));
    replaceText("promptTitleField", QStringLiteral("New name"));
    EXPECT_TRUE(save->isEnabled());
    h.click(save);
    ASSERT_TRUE(spinUntil([&] { return !screen->showPromptChangeSheet(); }));
    EXPECT_EQ(conversation->systemPrompt(), QStringLiteral("Be kind"));
    EXPECT_EQ(conversation->title(), QStringLiteral("New name"));
    EXPECT_FALSE(context().hasChanges()) << "and stored";
}

// The keyboard on the message list as it empties (another chat's rows are
// still to come): the list keeps the keyboard, with no warning of Qt's on
// the log (it refused to take the list out of the Tab order meanwhile).
TEST_F(ConversationScreenViewTest, TheKeyboardOnTheMessageListStaysAsItEmpties)
{
    ASSERT_NO_FATAL_FAILURE(openWithRows(exchange(QStringLiteral("Hello"), QStringLiteral("Hi")), 2));
    list()->forceActiveFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list()->hasActiveFocus());

    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    list()->setProperty("model", QVariant());
    h.settle();
    qInstallMessageHandler(previous);
    EXPECT_EQ(list()->property("count").toInt(), 0);
    EXPECT_EQ(warnings.join(u'\n'), QString());
    EXPECT_TRUE(list()->hasActiveFocus());
}

} // namespace
