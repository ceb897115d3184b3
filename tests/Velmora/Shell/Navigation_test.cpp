#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;
using Kind = NavigationScene::Kind;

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
    EXPECT_EQ(qHash(chatA), qHash(chatB));
    EXPECT_NE(chatA, conversation); // same UUID, another case
    EXPECT_NE(qHash(chatA), qHash(conversation));
    EXPECT_EQ(conversation, NavigationScene::conversation(*row->id()));
    EXPECT_NE(conversation, NavigationScene::conversation(QUuid::createUuid()));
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
    const auto initial = root->currentConversationState();
    ASSERT_TRUE(initial);
    EXPECT_EQ(root->chatState(), initial.get());

    // The command while the new chat is shown: same scene, a new state, a new screen.
    const QString key = root->sceneKey();
    root->startNewChat();
    EXPECT_NE(root->currentConversationState(), initial);
    EXPECT_NE(root->sceneKey(), key);
    EXPECT_EQ(root->sceneKind(), RootViewModel::NewChat);
    EXPECT_EQ(changed.size(), 1);

    // The announcement replaces the state without moving away from a stored chat.
    auto row = f.conversation(QStringLiteral("Work"), 1);
    root->selectChat(test::ShellFixture::idText(*row));
    EXPECT_EQ(root->sceneKind(), RootViewModel::Chat);
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Work"));
    const auto beforeAnnouncement = root->currentConversationState();
    Q_EMIT f.bus.startNewConversation();
    EXPECT_NE(root->currentConversationState(), beforeAnnouncement);
    EXPECT_EQ(root->sceneKind(), RootViewModel::Chat);

    // Back to the new chat from a stored conversation: always empty.
    const auto left = root->currentConversationState();
    root->selectFixed(RootViewModel::NewChat);
    EXPECT_NE(root->currentConversationState(), left);
    EXPECT_EQ(root->chatState(), root->currentConversationState().get());
}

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
    EXPECT_FALSE(root->isCurrent(RootViewModel::Conversation, id));
    EXPECT_EQ(root->conversationId(), id);
    EXPECT_FALSE(root->casualState());

    // Two chats of different states rebuild the screen.
    const QString key = root->sceneKey();
    root->selectChat(id);
    EXPECT_NE(root->sceneKey(), key);

    root->openConversation(id);
    EXPECT_EQ(root->sceneKind(), RootViewModel::Conversation);
    EXPECT_FALSE(root->isCurrent(RootViewModel::Chat, id));
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Plans"));
    EXPECT_EQ(root->chatState(), nullptr);

    root->selectFixed(RootViewModel::Translation);
    EXPECT_EQ(root->sceneKey(), QStringLiteral("translation"));
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Translation"));
    root->selectFixed(RootViewModel::Chat); // not a fixed destination
    EXPECT_EQ(root->sceneKind(), RootViewModel::Translation);
}
