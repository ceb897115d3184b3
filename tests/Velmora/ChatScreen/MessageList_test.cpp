// The message list's model over a real store: rows by role, paging at the
// top with the anchor kept, reply room, streamed changes coalesced, tool
// steps that run once per click, and deletions that fail.

#include "ChatScreenFixture.h"

#include "Velmora/ChatScreen/ToolStep.h"
#include "Velmora/ConversationState/LoadingStatus.h"
#include "Velmora/Providers/ModelUtils.h"

#include <QSignalSpy>

using namespace velmora;
using namespace velmora::test;

namespace {

class MessageListTest : public testing::Test, public ChatScreenFixture {
protected:
    MessageListModel list;

    // The store belongs to the screen's state, so the screen must stay alive while the list is
    // read. Calling this again moves the same list to another chat.
    void show(ConversationScreenModel &screen) { list.setStore(&screen.state()->messagesStore()); }
    QVariant value(int row, MessageListModel::Role role) const { return list.data(list.index(row), role); }
    // Forty stored messages: the first page shows, two older pages wait.
    std::unique_ptr<ConversationScreenModel> showFortyMessages()
    {
        auto conversation = this->conversation();
        for (int i = 0; i < 40; ++i)
            addMessage(conversation, i % 2 ? "assistant" : "user", QStringLiteral("message %1").arg(i));
        // Made after the messages are stored, so its first page comes from the full history. The
        // caller has to keep the returned screen, which holds the store the list reads.
        auto screen = this->screen(conversation);
        show(*screen);
        return screen;
    }
};

TEST_F(MessageListTest, RowsByRoleWithHeadersHiddenAfterToolSteps)
{
    auto conversation = this->conversation();
    const QString m = QStringLiteral("gpt-4o");
    addMessage(conversation, "user", QStringLiteral("Hi"));
    addMessage(conversation, "assistant", QStringLiteral("Looking"), m);
    addMessage(conversation, "tool", QStringLiteral("{}"));
    addMessage(conversation, "assistant", QStringLiteral("Found it"), m);
    addMessage(conversation, "system", QStringLiteral("note"));
    addMessage(conversation, "separator", QString());
    auto screen = this->screen(conversation);
    show(*screen);

    // Six messages are stored, but the tool result and the system note are left out, so list rows
    // and store positions differ from here on.
    ASSERT_EQ(list.rowCount(), 4) << "tool and system messages have no row";
    QStringList roles;
    for (int i = 0; i < list.rowCount(); ++i)
        roles.append(value(i, MessageListModel::RoleRole).toString());
    EXPECT_EQ(roles, (QStringList{"user", "assistant", "assistant", "separator"}));
    EXPECT_FALSE(value(1, MessageListModel::HideHeaderRole).toBool());
    // "Found it" is row 2, right below "Looking", yet in the store the tool message stands between
    // them. The header is hidden because of that neighbour, not because of the row above.
    EXPECT_TRUE(value(2, MessageListModel::HideHeaderRole).toBool()) << "its predecessor in the store is the tool step";
    EXPECT_EQ(value(1, MessageListModel::ModelNameRole).toString(), ModelUtils::displayName(m));
    EXPECT_FALSE(value(1, MessageListModel::ReplyRoomRole).toBool()) << "no room before the user sends";
}

TEST_F(MessageListTest, PagingAtTheTopInsertsAboveAndKeepsTheAnchorRow)
{
    auto screen = showFortyMessages();
    ConversationMessageStore &store = screen->state()->messagesStore();
    ASSERT_EQ(list.rowCount(), ConversationMessageStore::firstPageSize);
    QSignalSpy inserted(&list, &MessageListModel::pageInserted);
    QSignalSpy scrolls(&list, &MessageListModel::scrollRequested);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);

    // Scrolling up from 300 to 50 asks once; staying near the top asks nothing more.
    list.updateScrollGeometry(300, 2000, 600);
    // Remembered by id, since its row number changes as soon as older rows go in above it.
    const QString anchor = list.idAt(0);
    list.reportTopRow(0);
    list.updateScrollGeometry(50, 2000, 600);
    // The page comes in a few rows at a time, each piece above the last, those
    // next to the loaded rows first. Each piece is recorded as it comes, so
    // nothing depends on how many pieces one turn of the event loop brings.
    std::vector<QStringList> pieces;
    // Ids are read while the signal is delivered, because a later piece would shift these row
    // numbers.
    QObject::connect(&list, &QAbstractItemModel::rowsInserted, &list, [&](const QModelIndex &, int first, int last) {
        EXPECT_EQ(first, 0) << "older rows go above the loaded ones";
        QStringList ids;
        for (int row = first; row <= last; ++row)
            ids.append(list.idAt(row));
        pieces.push_back(ids);
    });
    ASSERT_TRUE(spinUntil([&] { return !pieces.empty(); }));
    // Still near the top while the page comes in: this must not start a second read. The first
    // page of 15 and one older page of 20 make 35; another read would bring all 40.
    list.updateScrollGeometry(20, 2000, 600);
    ASSERT_TRUE(spinUntil([&] { return list.rowCount() == 35; }));
    EXPECT_EQ(store.messages().size(), 35) << "one page was read";
    ASSERT_GT(pieces.size(), 1u);
    EXPECT_LT(pieces.front().size(), ConversationMessageStore::olderPageSize);
    QStringList arrived;
    // The last piece to arrive lies highest, so the pieces are joined in reverse. If [d, e] came
    // first and [a, b, c] next, the result is a to e, the order of the rows.
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece)
        arrived += *piece;
    QStringList listed;
    for (int row = 0; row < ConversationMessageStore::olderPageSize; ++row)
        listed.append(list.idAt(row));
    EXPECT_EQ(arrived, listed) << "each piece came in above the one before";
    EXPECT_EQ(pieces.front().last(), list.idAt(list.indexOf(anchor) - 1)) << "the row next to the anchor came first";
    int announced = 0;
    // The first argument of the signal is the number of rows in the piece, and the sum has to
    // match the page: a piece left out would leave the view's position off by its rows.
    for (const QList<QVariant> &piece : std::as_const(inserted))
        announced += piece.first().toInt();
    EXPECT_EQ(announced, ConversationMessageStore::olderPageSize) << "every piece is announced to the view";
    EXPECT_EQ(resets.count(), 0) << "rows are inserted, never reset: the view keeps its delegates";

    // The store asks the list to put the former top row back at the top, unanimated.
    ASSERT_TRUE(spinUntil([&] { return !scrolls.isEmpty() && scrolls.last().at(0).toString() == anchor; }));
    EXPECT_EQ(scrolls.last().at(0).toString(), anchor);
    EXPECT_EQ(scrolls.last().at(1).toInt(), MessageListModel::Top);
    EXPECT_FALSE(scrolls.last().at(2).toBool());
    // The anchor was row 0 and now has the 20 older rows above it.
    EXPECT_EQ(list.indexOf(anchor), 20);

    // Content below the view turns the scroll-to-bottom button on past 50 points.
    list.updateScrollGeometry(1340, 2000, 600);
    EXPECT_TRUE(store.contentExceedBottomEdge());
    // What lies below the view is 2000 - 600 - 1350 = 50, which is not past the limit. At 1340 it
    // was 60, so the button showed.
    list.updateScrollGeometry(1350, 2000, 600);
    EXPECT_FALSE(store.contentExceedBottomEdge());
}

TEST_F(MessageListTest, TheRestOfAnOlderPageComesInAtOnceWhenAsked)
{
    auto screen = showFortyMessages();
    ConversationMessageStore &store = screen->state()->messagesStore();
    const QString anchor = list.idAt(0);
    QSignalSpy inserted(&list, &MessageListModel::pageInserted);
    // The same crossing towards the top as in the paging test; the first position only gives the
    // second something to come from.
    list.updateScrollGeometry(300, 2000, 600);
    list.updateScrollGeometry(50, 2000, 600);
    ASSERT_TRUE(spinUntil([&] { return !inserted.isEmpty(); }));
    // Asked before a next piece comes or after the last one: either way the whole page is in now.
    list.finishPage();
    EXPECT_EQ(list.rowCount(), 35);
    EXPECT_EQ(list.indexOf(anchor), ConversationMessageStore::olderPageSize);
    // Rows and stored messages can be compared by position here because this chat holds just user
    // and assistant messages, which have a row each.
    for (int row = 0; row < list.rowCount(); ++row)
        EXPECT_EQ(list.idAt(row), store.messages().at(row).id) << row;
    // With nothing left to bring in, a second call changes nothing; in particular it does not read
    // the five messages still waiting in the store.
    list.finishPage();
    EXPECT_EQ(list.rowCount(), 35);
}

TEST_F(MessageListTest, AfterTheUserSendsTheNewestReplyGetsRoomAndStreamsCoalesced)
{
    server.setHandler([](const RecordedRequest &request) -> std::optional<HttpScript> {
        if (isTitleRequest(request))
            return textReply({QStringLiteral("Title")});
        // Two hundred pieces, so that passing on each one separately would show clearly in the
        // number of changes counted at the end.
        QStringList pieces;
        for (int i = 0; i < 200; ++i)
            pieces.append(QStringLiteral("word%1 ").arg(i));
        return textReply(pieces);
    });
    auto conversation = this->conversation();
    auto screen = this->screen(conversation);
    show(*screen);
    list.setFrameInterval(30);
    QSignalSpy changes(&list, &QAbstractItemModel::dataChanged);

    screen->setInput(QStringLiteral("Tell me"));
    screen->submit();
    ASSERT_TRUE(spinUntil([&] { return list.rowCount() == 2 && !screen->isSending(); }));
    // Brings in what coalescing may still hold back, so the values and the count below are final.
    list.flush();
    EXPECT_TRUE(value(1, MessageListModel::ReplyRoomRole).toBool());
    EXPECT_FALSE(value(0, MessageListModel::ReplyRoomRole).toBool());
    EXPECT_TRUE(value(1, MessageListModel::ContentRole).toString().contains(QStringLiteral("word199")));
    EXPECT_TRUE(value(1, MessageListModel::ShowActionBarRole).toBool());
    EXPECT_FALSE(value(1, MessageListModel::LoadingRole).toBool());
    int contentChanges = 0;
    // The third argument of dataChanged lists the roles that changed; contains() adds one for a
    // signal that names the content.
    for (const auto &change : changes)
        contentChanges += change.at(2).value<QList<int>>().contains(MessageListModel::ContentRole);
    EXPECT_LT(contentChanges, 200) << "per-token changes reach the view coalesced";
}

TEST_F(MessageListTest, RunIsDisabledAtTheClickAndRunsTheToolOnce)
{
    auto provider = std::make_shared<InProcessToolProvider>(QStringLiteral("Local"), QStringList{"echo"});
    tools.setProviders({provider});
    auto conversation = this->conversation();
    addMessage(conversation, "user", QStringLiteral("Use the tool"));
    auto reply = addMessage(conversation, "assistant", QStringLiteral("Calling"), QStringLiteral("m"));
    // The stored chat is built by hand as it stands after a reply has asked for a tool: the reply
    // lists the call, and a tool message with the same call waits for its output. No server is
    // needed.
    ToolCall call;
    call.id = QStringLiteral("call_1");
    call.function.name = QStringLiteral("echo");
    call.function.arguments = QStringLiteral("{\"text\":\"hi\"}");
    reply->setToolCalls({call});
    auto toolRow = MessageManager(context()).createToolMessage(call, reply->id(), conversation->id());
    // Links the waiting call to the provider that will run it; that provider records the call
    // checked below.
    toolRow->setToolProviderId(provider->id());
    context().save();

    auto screen = this->screen(conversation);
    list.setToolServices(&tools, &bus);
    show(*screen);
    // The tool message has no row of its own. It appears as a step of the reply, which is row 1.
    ASSERT_EQ(list.rowCount(), 2);
    const auto steps = list.toolSteps(1);
    ASSERT_EQ(steps.size(), 1);
    ToolStep *step = steps.first();
    EXPECT_EQ(step->name(), QStringLiteral("echo"));
    EXPECT_EQ(step->indicator(), ToolStep::Run);
    EXPECT_TRUE(step->showsArguments(false));
    EXPECT_TRUE(step->runEnabled());
    EXPECT_FALSE(value(1, MessageListModel::ShowActionBarRole).toBool()) << "a reply that asked for tools has no bar";

    QSignalSpy finished(&bus, &NotificationBus::toolCallFinished);
    // The run finishes later, so the button has to be disabled within this call; the second run()
    // comes before the event loop has turned.
    step->run();
    EXPECT_FALSE(step->runEnabled()) << "disabled before the run has stored anything";
    step->run(); // a second click of a double click
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    // The signal's count alone could miss a second run that is still going, so the provider's own
    // record is compared as well.
    EXPECT_EQ(provider->calls, QStringList{"echo {\"text\":\"hi\"}"});
    EXPECT_EQ(step->indicator(), ToolStep::None);
    EXPECT_EQ(step->output().toString(), QStringLiteral("Local says {\"text\":\"hi\"}"));
    EXPECT_FALSE(step->showsArguments(false)) << "the box closes with the confirmation";
}

TEST_F(MessageListTest, ToolStepsOfTwoChatsWithTheSameCallIdsStayApart)
{
    // Servers number calls per reply ("call_0"), so ids repeat across chats
    // and within one.
    auto provider = std::make_shared<InProcessToolProvider>(QStringLiteral("Local"), QStringList{"first", "second"});
    tools.setProviders({provider});
    // Builds a stored chat with one waiting call. The id is "call_0" in both chats and only the
    // tool differs, so a mix-up shows in the name.
    const auto stepChat = [&](const QString &tool) {
        auto conversation = this->conversation();
        addMessage(conversation, "user", QStringLiteral("Use ") + tool);
        auto reply = addMessage(conversation, "assistant", QStringLiteral("Calling"), QStringLiteral("m"));
        ToolCall call;
        call.id = QStringLiteral("call_0");
        call.function.name = tool;
        call.function.arguments = QStringLiteral("{}");
        reply->setToolCalls({call});
        auto toolRow = MessageManager(context()).createToolMessage(call, reply->id(), conversation->id());
        toolRow->setToolProviderId(provider->id());
        context().save();
        return conversation;
    };
    auto first = stepChat(QStringLiteral("first"));
    auto second = stepChat(QStringLiteral("second"));
    list.setToolServices(&tools, &bus);

    auto firstScreen = this->screen(first);
    show(*firstScreen);
    ASSERT_EQ(list.toolSteps(1).size(), 1);
    EXPECT_EQ(list.toolSteps(1).first()->name(), QStringLiteral("first"));

    // The first screen is still alive and the list has already made a step for its "call_0". A
    // step kept by call id alone would come back here as "first".
    auto secondScreen = this->screen(second);
    show(*secondScreen);
    ASSERT_EQ(list.toolSteps(1).size(), 1);
    ToolStep *step = list.toolSteps(1).first();
    EXPECT_EQ(step->name(), QStringLiteral("second"));
    QSignalSpy finished(&bus, &NotificationBus::toolCallFinished);
    step->run();
    ASSERT_TRUE(spinUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(provider->calls, QStringList{"second {}"}) << "Run runs the step of the chat shown";
}

TEST_F(MessageListTest, AFailedDeleteShowsItsErrorAndKeepsTheRow)
{
    auto conversation = this->conversation();
    addMessage(conversation, "user", QStringLiteral("keep me"));
    auto second = addMessage(conversation, "user", QStringLiteral("delete me"));
    auto screen = this->screen(conversation);
    show(*screen);
    // Kept as an id so that the same message can be deleted again after the first attempt fails.
    const QString id = list.idAt(1);

    context().database().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON \"Message\" "
                                             "BEGIN SELECT RAISE(ABORT, 'read-only medium'); END"),
                              QStringLiteral("test"));
    screen->deleteMessage(id);
    QCoreApplication::processEvents();
    EXPECT_TRUE(screen->showError());
    EXPECT_TRUE(screen->errorMessage().contains(QStringLiteral("read-only medium")));
    EXPECT_EQ(list.rowCount(), 2);
    // The object must not stay marked as deleted after the refused delete, or memory and store
    // would disagree.
    EXPECT_FALSE(second->isDeleted());

    context().database().exec(QStringLiteral("DROP TRIGGER refuse"), QStringLiteral("test"));
    // The same call succeeds once the trigger is gone, which shows that the failed attempt left
    // nothing behind to block it.
    screen->deleteMessage(id);
    ASSERT_TRUE(spinUntil([&] { return list.rowCount() == 1; }));
    EXPECT_EQ(storedMessages(conversation->id()).size(), 1U);
}

} // namespace
