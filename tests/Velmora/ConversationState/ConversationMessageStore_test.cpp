// The paged message store over a real SQLite file: pages of 15 and 20 newest
// first, the throttle, rows appended and removed, deletions anywhere in the
// context, and older pages that start right behind the oldest loaded row.

#include "Velmora/Persistence/StoreFixture.h"

#include "support/Await.h"

#include "Velmora/ConversationState/ConversationMessageStore.h"
#include "Velmora/ConversationState/MarkdownPrerenderer.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Preferences/PreferencesTestSupport.h"
#include "Velmora/Preferences/UserSettings.h"

#include <QSignalSpy>
#include <QThread>
#include <QTimer>

using namespace velmora;
using namespace velmora::test;

namespace {

using Store = ConversationMessageStore;

// Rows are written with a number as both content and creation time, a store object is opened on
// the conversation, and its loaded numbers are compared with a range. The store object keeps two
// lists in step, the stored rows and the messages shown, linked by an identifier. Loading is a
// coroutine that tests await, while scroll requests and removals arrive through the event loop and
// need spinUntil or spinFor. One conversation serves a whole test, so a loop that reuses it has to
// clear it first.
class MessageStoreTest : public testing::Test {
public:
    // Must stay declared before conversation, whose initializer already uses its context.
    StoreFixture store{StoreKind::File};
    ManagedObjectContext &context() { return store.context(); }
    std::shared_ptr<StoredConversation> conversation = ConversationManager(store.context()).create(QUuid::createUuid());

    // Message n of the chat: content "n", created at n milliseconds.
    std::shared_ptr<StoredMessage> addMessage(int n, const std::optional<QUuid> &chat, const QString &role = "user",
                                          bool save = true)
    {
        // Role and time are replaced after creation, so neither the clock nor the role enum
        // decides them. With save false the row stays pending, which lets callers write many rows
        // in one save.
        auto row = MessageManager(context()).createMessage(ChatMessage::Role::user, QString::number(n),
                                                              std::nullopt, chat, false);
        row->setRole(role);
        row->setCreatedAt(n);
        if (save)
            context().save();
        return row;
    }
    void addMessages(int from, int to, const std::optional<QUuid> &chat)
    {
        for (int n = from; n <= to; ++n)
            addMessage(n, chat, QStringLiteral("user"), false);
        context().save();
    }

    // Reads the stored rows, not the shown messages, so tests check the size of the other list
    // separately.
    static QList<int> numbers(const Store &messages)
    {
        QList<int> result;
        for (const auto &row : messages.messageRows())
            result.append(row->content().value_or(QString()).toInt());
        return result;
    }
    static QList<int> range(int from, int to)
    {
        QList<int> result;
        for (int n = from; n <= to; ++n)
            result.append(n);
        return result;
    }
};

TEST_F(MessageStoreTest, FiftyMessagesLoadNewestFirstInPagesOfFifteenAndTwenty)
{
    addMessages(1, 50, conversation->id());
    Store messages(conversation, context(), false);

    await(messages.loadMessages());
    EXPECT_EQ(numbers(messages), range(36, 50));
    ASSERT_EQ(messages.messages().size(), 15);
    EXPECT_EQ(messages.messages().last().id, Store::identifier(*messages.messageRows().back()));
    // The scroll request is made from the event loop after the rows are in place, so it has to be
    // waited for. The first page jumps to the bottom without animation.
    ASSERT_TRUE(spinUntil([&] { return messages.scrollPositionID().has_value(); }));
    EXPECT_EQ(*messages.scrollPositionID(), messages.messages().last().id);
    EXPECT_EQ(messages.scrollPositionAnchor(), Store::ScrollAnchor::bottom);
    EXPECT_FALSE(messages.scrollAnimated());

    // This is row 36, the oldest before the older page goes in above it. Scrolling to it at the
    // top keeps the reader's place.
    const QString anchor = messages.messages().first().id;
    await(messages.loadPreviousPage());
    EXPECT_EQ(numbers(messages), range(16, 50));
    ASSERT_TRUE(spinUntil([&] { return messages.scrollPositionID() == anchor; }));
    EXPECT_EQ(messages.scrollPositionAnchor(), Store::ScrollAnchor::top);

    // Only fifteen rows are left, fewer than a page of twenty, yet this does not mark the
    // conversation as fully loaded. The next call, which finds nothing, does.
    await(messages.loadPreviousPage());
    EXPECT_EQ(numbers(messages), range(1, 50));
    EXPECT_FALSE(messages.hasLoadedAll());

    await(messages.loadPreviousPage());
    EXPECT_TRUE(messages.hasLoadedAll());
    EXPECT_FALSE(messages.loadingPrevious());
    EXPECT_EQ(messages.messages().size(), 50);
}

// Whatever happens between the first page and the next, the older page is the
// twenty rows right behind the oldest loaded one.
TEST_F(MessageStoreTest, OlderPageStartsBehindTheOldestLoadedRow)
{
    // What happens between the two loads is a function, so each case can change the store, the
    // list or both.
    struct Case {
        const char *name;
        std::function<void(MessageStoreTest &, Store &)> meanwhile;
        QList<int> expectedAfter; // the loaded rows after the older page, oldest first
    };
    const Case cases[] = {
        {"nothing", [](MessageStoreTest &, Store &) {}, range(16, 50)},
        {"two loaded rows deleted and saved",
         [](MessageStoreTest &t, Store &s) {
             // The first page holds 36 to 50, so positions 3 and 7 are rows 39 and 43. Skipping a
             // fixed fifteen rows would now start at 33 and lose 35 and 34.
             MessageManager(t.context()).deleteMessages({s.messageRows().at(3), s.messageRows().at(7)});
         },
         [] {
             auto rows = range(16, 50);
             rows.removeAll(39);
             rows.removeAll(43);
             return rows;
         }()},
        {"a loaded row removed from the list",
         [](MessageStoreTest &, Store &s) { s.remove(s.messageRows().at(0)); },
         [] {
             // Row 36 was the oldest loaded one. The next page has to start behind it without
             // bringing it back.
             auto rows = range(16, 50);
             rows.removeAll(36);
             return rows;
         }()},
        {"three rows appended",
         [](MessageStoreTest &t, Store &s) {
             // Each row is saved and then appended, so the list and the store grow together and
             // the older page still ends at 35.
             for (int n = 51; n <= 53; ++n)
                 s.append(t.addMessage(n, t.conversation->id()));
         },
         range(16, 53)},
        {"five rows saved elsewhere, not appended",
         [](MessageStoreTest &t, Store &) { t.addMessages(51, 55, t.conversation->id()); }, range(16, 50)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same fifty rows; those of the previous case would otherwise
        // mix in.
        ConversationManager(context()).clearMessages(conversation.get());
        addMessages(1, 50, conversation->id());
        Store messages(conversation, context(), false);
        await(messages.loadMessages());
        c.meanwhile(*this, messages);
        spinFor(std::chrono::milliseconds(20)); // lets a removal reach the store
        await(messages.loadPreviousPage());
        EXPECT_EQ(numbers(messages), c.expectedAfter);
        // The two lists must stay equally long through deletions, appends and paging.
        EXPECT_EQ(messages.messages().size(), qsizetype(messages.messageRows().size()));
    }
}

TEST_F(MessageStoreTest, RowsOfTheSameMillisecondAreNeitherSkippedNorRepeated)
{
    for (int n = 1; n <= 22; ++n) {
        auto row = addMessage(n, conversation->id(), QStringLiteral("tool"), false);
        // All 22 rows share one time, so the time alone cannot mark where the next page starts.
        // Asking for earlier rows would skip the remaining seven, and asking for earlier or equal
        // ones would repeat the fifteen already loaded.
        row->setCreatedAt(1000);
    }
    context().save();
    Store messages(conversation, context(), false);
    await(messages.loadMessages());
    EXPECT_EQ(numbers(messages), range(8, 22));
    await(messages.loadPreviousPage());
    EXPECT_EQ(numbers(messages), range(1, 22));
}

TEST_F(MessageStoreTest, DeletedRowsLeaveBothLists)
{
    addMessages(1, 5, conversation->id());
    Store messages(conversation, context(), false);
    await(messages.loadMessages());

    auto gone = messages.messageRows().at(1);
    // The row is deleted through the manager, not through the message store, which still has to
    // drop it from both lists without the event loop running.
    MessageManager(context()).deleteMessage(*gone);
    EXPECT_EQ(numbers(messages), (QList<int>{1, 3, 4, 5}));
    EXPECT_EQ(messages.messages().size(), 4);

    ConversationManager(context()).clearMessages(conversation.get());
    EXPECT_TRUE(messages.messageRows().empty());
    EXPECT_TRUE(messages.messages().isEmpty());
}

TEST_F(MessageStoreTest, RemoveTakesTheRowOutAtOnceAndDeletesItLater)
{
    addMessages(1, 3, conversation->id());
    // Stored last but with time 0, so it sorts first. The name fits its use with the second store
    // object below, which never loads it.
    auto notLoaded = addMessage(0, conversation->id());
    Store messages(conversation, context(), false);
    await(messages.loadMessages()); // 1, 2, 3 and 0 (four rows, 0 oldest)

    auto row = messages.messageRows().back();
    // The row leaves the list at once but is not yet deleted; the deletion and its save follow
    // from the event loop, which the wait below covers by also checking for unsaved changes.
    messages.remove(row);
    EXPECT_EQ(numbers(messages), (QList<int>{0, 1, 2}));
    EXPECT_FALSE(row->isDeleted());
    ASSERT_TRUE(spinUntil([&] { return row->isDeleted() && !context().hasChanges(); }));

    Store other(conversation, context(), false);
    // Removing a row that is not in the list must still delete it from the database.
    other.remove(notLoaded);
    ASSERT_TRUE(spinUntil([&] { return notLoaded->isDeleted() && !context().hasChanges(); }));
    FetchRequest all = StoredMessage::fetchRequest();
    all.predicate = Predicate::equal("chatId", conversation->id());
    // Of the four rows, 3 and 0 were deleted.
    EXPECT_EQ(context().count(all), 2);
}

TEST_F(MessageStoreTest, AppendedRowsAskForScrollingByRole)
{
    Store messages(conversation, context(), false);
    QSignalSpy scrolls(&messages, &Store::scrollPositionIDChanged);

    auto tool = addMessage(1, conversation->id(), QStringLiteral("tool"));
    messages.append(tool);
    // A scroll request would come through the event loop, so it gets time to run before the count
    // shows that a tool row asks for none.
    spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(scrolls.count(), 0);
    EXPECT_FALSE(messages.userSentMessage());
    EXPECT_EQ(messages.messages().size(), 1);

    auto user = addMessage(2, conversation->id(), QStringLiteral("user"));
    messages.append(user);
    // The flag is set during append itself, while the scroll request follows later, to the top and
    // animated.
    EXPECT_TRUE(messages.userSentMessage());
    ASSERT_TRUE(spinUntil([&] { return messages.scrollPositionID() == Store::identifier(*user); }));
    EXPECT_EQ(messages.scrollPositionAnchor(), Store::ScrollAnchor::top);
    EXPECT_TRUE(messages.scrollAnimated());

    // Asking again for the row that already is the request announces nothing.
    const int announced = scrolls.count();
    messages.scrollTo(Store::identifier(*user), Store::ScrollAnchor::top, true);
    spinFor(std::chrono::milliseconds(30));
    EXPECT_EQ(scrolls.count(), announced);
}

TEST_F(MessageStoreTest, ThrottleAcceptsOneCallPerHalfSecond)
{
    Store messages(conversation, context(), false);
    QDateTime now = QDateTime::fromMSecsSinceEpoch(1'000'000, Qt::UTC);
    // The throttle reads this clock, so the test moves time by hand instead of sleeping.
    messages.setClock([&] { return now; });
    EXPECT_TRUE(messages.loadPreviousIfNeeded());
    now = now.addMSecs(300);
    EXPECT_FALSE(messages.loadPreviousIfNeeded());
    // This is 500 ms after the accepted call, and exactly half a second is enough. The refused
    // call at 300 ms does not restart the interval.
    now = now.addMSecs(200);
    EXPECT_TRUE(messages.loadPreviousIfNeeded());
    // The accepted call loads in a task of its own: an empty conversation is all loaded.
    EXPECT_TRUE(spinUntil([&] { return messages.hasLoadedAll(); }));
}

TEST_F(MessageStoreTest, CasualChatShowsOnlyRowsWithoutConversation)
{
    addMessages(1, 3, std::nullopt);
    addMessages(4, 6, conversation->id());

    Store casual(nullptr, context(), true);
    await(casual.loadMessages());
    EXPECT_EQ(numbers(casual), (QList<int>{1, 2, 3}));

    // No conversation and not casual either, so there is nothing to load, and the casual rows must
    // not appear.
    Store nothing(nullptr, context(), false);
    QSignalSpy loading(&nothing, &Store::loadingPreviousChanged);
    await(nothing.loadMessages());
    await(nothing.loadPreviousPage());
    EXPECT_TRUE(nothing.messageRows().empty());
    // The loading flag goes up and down once over both calls, so a view is not left showing
    // progress. Unlike an empty conversation, this state is not marked as fully loaded.
    EXPECT_EQ(loading.count(), 2);
    EXPECT_FALSE(nothing.hasLoadedAll());
}

// Stands in for the real renderer and notes each text and font size in order. The hook runs after
// the text is recorded, so a hook that checks rendered.size() sees the current reply counted.
class RecordingRenderer : public MarkdownPrerenderer {
public:
    void prerender(const QString &markdown, bool, double fontSize) override
    {
        rendered.append(markdown);
        sizes.append(fontSize);
        if (onRender)
            onRender();
    }
    QStringList rendered;
    QList<double> sizes;
    std::function<void()> onRender;
};

TEST_F(MessageStoreTest, APageOfRepliesRenderedBeforeShowsAtOnceAndALongRenderLetsTheWindowDraw)
{
    for (int i = 1; i <= 6; ++i)
        addMessage(i, conversation->id(), QStringLiteral("assistant"));
    context().save();
    RecordingRenderer renderer;
    // The registered pointer is global and refers to a local object, so it is reset to null before
    // the test ends.
    MarkdownPrerenderer::setRegistered(&renderer);
    // Replies rendered before (a chat opened again): the rows are there
    // before the event loop runs, which would draw the list empty first.
    {
        Store messages(conversation, context(), false);
        // A QCoro task starts running when it is called, so the check before the await sees what
        // was loaded without returning to the event loop.
        QCoro::Task<> loading = messages.loadMessages();
        EXPECT_EQ(messages.messages().size(), 6);
        await(std::move(loading));
    }
    // Replies that take long to render: the event loop runs between them.
    bool loopRan = false;
    bool ranBeforeLast = false;
    // The first store object rendered six replies, so the second one renders numbers 7 to 12. The
    // timer set at 7 fires only if the event loop gets a turn, and the flag is read at 12, the
    // last reply. The sleep blocks the thread without running the loop, so only a pause made by
    // the loading itself can let the timer through.
    renderer.onRender = [&] {
        if (renderer.rendered.size() == 7)
            QTimer::singleShot(0, [&] { loopRan = true; });
        if (renderer.rendered.size() == 12)
            ranBeforeLast = loopRan;
        QThread::msleep(6);
    };
    Store messages(conversation, context(), false);
    await(messages.loadMessages());
    MarkdownPrerenderer::setRegistered(nullptr);
    EXPECT_TRUE(ranBeforeLast);
    EXPECT_EQ(messages.messages().size(), 6);
}

TEST_F(MessageStoreTest, PrerendersAssistantRepliesBeforeShowingThem)
{
    TestSuites suites;
    UserSettings settings(*suites.standard, *suites.shared, *suites.credentials, [] { return QString(); });
    settings.setFontSize(17);
    RecordingRenderer renderer;
    MarkdownPrerenderer::setRegistered(&renderer);

    addMessage(1, conversation->id(), QStringLiteral("user"));
    addMessage(2, conversation->id(), QStringLiteral("assistant"));
    // Emptied before the save, this reply has nothing to render and must not reach the renderer.
    auto empty = addMessage(3, conversation->id(), QStringLiteral("assistant"));
    empty->setContent(QString());
    addMessage(4, conversation->id(), QStringLiteral("assistant"));
    context().save();

    Store messages(conversation, context(), false, &settings);
    // A row appended while the page renders ends up after it.
    renderer.onRender = [&] {
        // The size check limits this to the first rendered reply, so one row is added in the
        // middle of loading.
        if (renderer.rendered.size() == 1)
            messages.append(addMessage(5, conversation->id(), QStringLiteral("user")));
    };
    await(messages.loadMessages());
    MarkdownPrerenderer::setRegistered(nullptr);

    // Only replies with text are rendered, oldest first and at the font size from the settings;
    // the user's rows 1 and 5 are not.
    EXPECT_EQ(renderer.rendered, (QStringList{QStringLiteral("2"), QStringLiteral("4")}));
    EXPECT_EQ(renderer.sizes, (QList<double>{17.0, 17.0}));
    EXPECT_EQ(numbers(messages).last(), 5);
    EXPECT_EQ(messages.messages().size(), qsizetype(messages.messageRows().size()));
}

} // namespace
