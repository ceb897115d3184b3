/*
 * Checks which scene the main window shows and which chat state stands behind it, from the
 * equality of scenes up to a reply still streaming from a scripted server. Each test has its own
 * ShellFixture; apart from the first, they make a RootViewModel from it, move it with calls such
 * as selectChat, openConversation and startNewChat, and read back its scene, state and highlighted
 * row. Deletions, bus announcements and new titles reach the model through the context and bus it
 * shares with the fixture. After a deletion the event loop must turn once before the result is
 * read.
 */
#include "ShellFixture.h"

#include "Foundation/Json.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"

#include "support/Await.h"
#include "support/ScriptedHttpServer.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;
using velmora::test::BodyFraming;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;
using velmora::test::spinUntil;
using Kind = NavigationScene::Kind;

// Two states are built from one row: they are different objects, yet their scenes must be equal,
// so equality rests on the id they share and not on the pointer.
TEST(NavigationScene, ChatsAreTheSameByTheirStateIdOnly)
{
    test::ShellFixture f;
    auto row = f.conversation(QStringLiteral("Work"), 1);
    auto factory = f.stateFactory();
    auto first = factory(row, true, false);
    auto second = factory(row, true, false);
    ASSERT_NE(first.get(), second.get());

    const NavigationScene chatA = NavigationScene::chat(first);
    const NavigationScene chatB = NavigationScene::chat(second);
    const NavigationScene conversation = NavigationScene::conversation(*row->id());
    EXPECT_EQ(chatA, chatB);
    // Equal scenes must hash alike, or a QHash or QSet would treat them as two keys.
    EXPECT_EQ(qHash(chatA), qHash(chatB));
    EXPECT_NE(chatA, conversation); // same UUID, another case
    // Hashes of unequal values may collide in general; this check holds the kind of scene to be
    // part of the hash, since the UUID is the same in both.
    EXPECT_NE(qHash(chatA), qHash(conversation));
    EXPECT_EQ(conversation, NavigationScene::conversation(*row->id()));
    EXPECT_NE(conversation, NavigationScene::conversation(QUuid::createUuid()));
    // A fixed scene carries no id, so two of the same kind are equal whenever they are made.
    for (Kind kind : {Kind::casualChat, Kind::newChat, Kind::imageGeneration, Kind::translation}) {
        EXPECT_EQ(NavigationScene::fixed(kind), NavigationScene::fixed(kind));
        EXPECT_NE(NavigationScene::fixed(kind), chatA);
    }
    EXPECT_NE(NavigationScene::fixed(Kind::translation), NavigationScene::fixed(Kind::imageGeneration));
}

TEST(RootViewModel, EveryWayIntoTheNewChatStartsAnEmptyChat)
{
    test::ShellFixture f;
    auto root = f.makeRoot();
    QSignalSpy changed(root.get(), &RootViewModel::sceneChanged);
    EXPECT_EQ(root->sceneKind(), RootViewModel::NewChat);
    // This copy keeps the first state alive after it is replaced, so the new state cannot take the
    // same address and the inequality below means a different object.
    const auto initial = root->currentConversationState();
    ASSERT_TRUE(initial);
    EXPECT_EQ(root->chatState(), initial.get());

    // The command while the new chat is shown: same scene, a new state, a new screen.
    const QString key = root->sceneKey();
    root->startNewChat();
    EXPECT_NE(root->currentConversationState(), initial);
    EXPECT_NE(root->sceneKey(), key);
    EXPECT_EQ(root->sceneKind(), RootViewModel::NewChat);
    // The spy was attached after makeRoot(), so the one signal it holds comes from startNewChat()
    // alone: a new state under the same scene is announced once.
    EXPECT_EQ(changed.size(), 1);

    // The announcement replaces the state without moving away from a stored chat.
    auto row = f.conversation(QStringLiteral("Work"), 1);
    root->selectChat(test::ShellFixture::idText(*row));
    EXPECT_EQ(root->sceneKind(), RootViewModel::Chat);
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Work"));
    const auto beforeAnnouncement = root->currentConversationState();
    // Checked straight after the emit with no turn of the event loop, so the state has to be
    // replaced while the signal is being delivered. The stored chat stays the scene.
    Q_EMIT f.bus.startNewConversation();
    EXPECT_NE(root->currentConversationState(), beforeAnnouncement);
    EXPECT_EQ(root->sceneKind(), RootViewModel::Chat);

    // Back to the new chat from a stored conversation: always empty.
    const auto left = root->currentConversationState();
    root->selectFixed(RootViewModel::NewChat);
    EXPECT_NE(root->currentConversationState(), left);
    EXPECT_EQ(root->chatState(), root->currentConversationState().get());
}

// Goes through the kinds of scene in one window, so each step also shows that the scene before it
// left nothing behind.
TEST(RootViewModel, ScenesOfTheDetailArea)
{
    test::ShellFixture f;
    auto root = f.makeRoot(Kind::casualChat);
    EXPECT_EQ(root->sceneKind(), RootViewModel::CasualChat);
    ASSERT_TRUE(root->casualState());
    EXPECT_TRUE(root->casualState()->loadCasualChat());

    auto row = f.conversation(QStringLiteral("Plans"), 1);
    const QString id = test::ShellFixture::idText(*row);
    root->selectChat(id);
    EXPECT_TRUE(root->isCurrent(RootViewModel::Chat, id));
    EXPECT_EQ(root->conversationId(), id);
    // Leaving the casual chat drops its state; casualState() is set only while that scene is
    // shown.
    EXPECT_FALSE(root->casualState());

    // Two chats of different states rebuild the screen.
    const QString key = root->sceneKey();
    // Selecting the chat already shown still makes a new state, and the key must differ for the
    // screen to be built again.
    root->selectChat(id);
    EXPECT_NE(root->sceneKey(), key);

    root->openConversation(id);
    EXPECT_EQ(root->sceneKind(), RootViewModel::Conversation);
    EXPECT_TRUE(root->isCurrent(RootViewModel::Chat, id)) << "its row, however the chat was opened";
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Plans"));
    // This scene has no chat state of its own in the model, so chatState() is null here, although
    // the sidebar's row for the conversation counts as current.
    EXPECT_EQ(root->chatState(), nullptr);

    root->selectFixed(RootViewModel::Translation);
    EXPECT_EQ(root->sceneKey(), QStringLiteral("translation"));
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Translation"));
    // A chat needs an id, which selectFixed() cannot take, so the call is ignored and the
    // translation stays.
    root->selectFixed(RootViewModel::Chat); // not a fixed destination
    EXPECT_EQ(root->sceneKind(), RootViewModel::Translation);
}

// The conversation shown is deleted (in this window's sidebar or another's):
// the window starts a real new chat, whichever way the chat was opened.
TEST(RootViewModel, DeletingTheConversationShownStartsANewChat)
{
    test::ShellFixture f;
    auto root = f.makeRoot();
    // Deletes through a separate ConversationManager over the same context, so the model learns of
    // it as it would of a deletion made elsewhere. A failed ASSERT in here leaves only the lambda,
    // and the test goes on with its next step.
    const auto deleteShown = [&](const std::shared_ptr<StoredConversation> &row) {
        ConversationManager(f.context()).deleteConversation(*row);
        QCoreApplication::processEvents(); // the window follows on the next turn
        EXPECT_EQ(root->sceneKind(), RootViewModel::NewChat);
        ASSERT_TRUE(root->currentConversationState());
        EXPECT_FALSE(root->currentConversationState()->conversation()) << "an empty chat";
        EXPECT_EQ(root->chatState(), root->currentConversationState().get());
        EXPECT_TRUE(root->currentConversationId().isEmpty());
        EXPECT_EQ(root->detailTitle(), QStringLiteral("New Chat"));
    };

    auto opened = f.conversation(QStringLiteral("Opened from the sidebar"), 1);
    root->selectChat(test::ShellFixture::idText(*opened), QStringLiteral("recent"));
    deleteShown(opened);

    // A new chat whose first message made its conversation.
    const auto newChat = root->currentConversationState();
    // Makes the conversation without sending anything. The scene is still the new chat, so the
    // deletion has to be noticed through the state's conversation, not through an id in the scene.
    newChat->createConversation();
    ASSERT_TRUE(newChat->conversation());
    deleteShown(newChat->conversation());
    EXPECT_NE(root->currentConversationState(), newChat);

    auto linked = f.conversation(QStringLiteral("Opened by a link"), 1);
    root->openConversation(test::ShellFixture::idText(*linked));
    deleteShown(linked);

    // Deleting another conversation leaves the chat shown alone.
    auto shown = f.conversation(QStringLiteral("Shown"), 1);
    auto other = f.conversation(QStringLiteral("Other"), 2);
    root->selectChat(test::ShellFixture::idText(*shown));
    ConversationManager(f.context()).deleteConversation(*other);
    // Gives a wrong reaction the turn it would need to show itself before the scene is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(root->sceneKind(), RootViewModel::Chat);
    EXPECT_EQ(root->currentConversationId(), test::ShellFixture::idText(*shown));
}

// One chat is highlighted once: the new chat entry only while its chat is
// empty, then the row of the conversation its first message made; a
// conversation listed under Prompts and Recent chats in the list it was
// opened from (Recent chats when opened another way).
TEST(RootViewModel, OneChatIsHighlightedOnce)
{
    test::ShellFixture f;
    auto root = f.makeRoot();
    auto sidebar = f.makeSidebar(root.get());
    // Listens to currentChanged, the signal that makes the sidebar ask again which row is current;
    // the scene itself need not change for that.
    QSignalSpy current(root.get(), &RootViewModel::currentChanged);
    EXPECT_TRUE(root->isCurrent(RootViewModel::NewChat));

    const auto state = root->currentConversationState();
    state->createConversation();
    const QString made = test::ShellFixture::idText(*state->conversation());
    EXPECT_FALSE(current.isEmpty()) << "the sidebar hears of the new conversation";
    EXPECT_FALSE(root->isCurrent(RootViewModel::NewChat));
    EXPECT_TRUE(root->isCurrent(RootViewModel::Chat, made));
    EXPECT_TRUE(sidebar->isHighlighted(made, QStringLiteral("recent")));
    EXPECT_EQ(root->currentConversationId(), made);

    // The title of the chat shown follows its conversation.
    current.clear();
    state->conversation()->setTitle(QStringLiteral("Named"));
    f.context().save();
    EXPECT_FALSE(current.isEmpty());
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Named"));

    auto prompt = f.conversation(QStringLiteral("Poet"), 1, false, false, QStringLiteral("Write verse"));
    const QString id = test::ShellFixture::idText(*prompt);
    // Asks about both rows of the conversation and returns the sections that are highlighted.
    // Comparing the whole list proves two things at once: opened from Prompts it must be exactly
    // "prompts", so the row under Recent chats is not lit as well.
    const auto highlighted = [&] { // of its two rows
        QStringList in;
        for (const QString &section : {QStringLiteral("prompts"), QStringLiteral("recent")})
            if (sidebar->isHighlighted(id, section, root->selectedSection()))
                in << section;
        return in;
    };
    root->selectChat(id, QStringLiteral("prompts"));
    EXPECT_EQ(highlighted(), QStringList{QStringLiteral("prompts")});
    root->selectChat(id, QStringLiteral("recent"));
    EXPECT_EQ(highlighted(), QStringList{QStringLiteral("recent")});
    root->openConversation(id);
    EXPECT_EQ(highlighted(), QStringList{QStringLiteral("recent")});
    EXPECT_FALSE(sidebar->isHighlighted(made, QStringLiteral("recent"), root->selectedSection()));
}

// Starting a new chat (or opening another) while a reply streams leaves the
// reply running: it ends whole, and the chat it belongs to goes after that.
TEST(RootViewModel, ANewChatLeavesTheReplyOfTheOldOneRunning)
{
    test::ShellFixture f;
    ScriptedHttpServer server;
    // Points at the scripted server. The provider's row, the default model and the consent are all
    // set before the first message is sent.
    const OpenAICompatibleSettings endpoint(QStringLiteral("Local"), LLMVendor::openaiCompatible,
                                            server.url("/v1").toString(), std::nullopt, QString(),
                                            QStringList{QStringLiteral("test-model")});
    insertProviderRow(endpoint, f.context());
    f.context().save();
    f.settings.setDefaultModel(QStringLiteral("test-model"));
    f.settings.setThirdPartyDataSharingConsented(true);
    // Builds one chunk of a streamed completion. The first argument is the inside of the delta
    // object, the second the finish reason, written as null when absent: event("", "stop") gives
    // an empty delta with "finish_reason":"stop".
    const auto event = [](const char *delta, const char *finish = nullptr) {
        return QByteArray(R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"test-model",)")
            + R"("choices":[{"index":0,"delta":{)" + delta + R"(},"finish_reason":)"
            + (finish ? QByteArray("\"") + finish + "\"" : QByteArray("null")) + "}]}";
    };
    // The server sends "The whole " and then holds at the gate, so the reply is certain to be
    // unfinished when the new chat starts. Each event ends with the blank line that closes it in
    // an event stream.
    HttpScript reply;
    reply.head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked)
        .body("data: " + event(R"("content":"The whole ")") + "\n\n")
        .waitForGate("rest")
        .body("data: " + event(R"("content":"answer.")") + "\n\n")
        .body("data: " + event("", "stop") + "\n\ndata: [DONE]\n\n");
    server.enqueue(reply);
    server.enqueue(HttpScript::sse({event(R"("content":"A title")"), event("", "stop"), "[DONE]"}));

    auto root = f.makeRoot();
    // A QPointer does not own the state and turns null when it is destroyed. A shared pointer here
    // would keep the state alive, and the wait for its end below would fail.
    QPointer<ConversationState> first = root->currentConversationState().get();
    ASSERT_TRUE(first->send(QStringLiteral("Tell me everything")));
    // Two messages are the question and the reply; content in the second shows that the first
    // chunk has arrived.
    ASSERT_TRUE(spinUntil([&] { return first->messages().size() == 2 && first->messages().back()->content(); }));
    // Held on its own, so the finished text can still be read once the state is gone.
    const auto row = first->messages().back();

    root->startNewChat();
    ASSERT_NE(root->currentConversationState().get(), first.data());
    ASSERT_TRUE(first) << "the old chat still works";
    EXPECT_TRUE(first->isSending());
    // Opened only after the new chat has replaced the old one, so the rest of the reply arrives
    // for a chat that is no longer shown.
    server.openGate("rest");
    ASSERT_TRUE(spinUntil([&] { return first.isNull(); }, std::chrono::seconds(5))) << "and goes once done";
    // Joins the chunks from both sides of the gate: "The whole " and "answer.".
    EXPECT_EQ(row->content(), QStringLiteral("The whole answer."));
    EXPECT_EQ(row->stopReason(), QStringLiteral("stop"));
}
