#include "ShellFixture.h"

#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Shell/ConversationRowsModel.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

using namespace velmora;

namespace {

QStringList titles(const QAbstractItemModel *model)
{
    QStringList list;
    for (int row = 0; row < model->rowCount(); ++row)
        list << model->index(row, 0).data(ConversationRowsModel::TitleRole).toString();
    return list;
}

int numberOf(const QAbstractItemModel *model, const QString &title)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(ConversationRowsModel::TitleRole).toString() == title)
            return model->index(row, 0).data(ConversationRowsModel::ShortcutNumberRole).toInt();
    return -1;
}

QStringList actions(const QVariantList &menu)
{
    QStringList list;
    for (const QVariant &item : menu) {
        const QVariantMap map = item.toMap();
        list << (map.value(QStringLiteral("separator")).toBool() ? QStringLiteral("-") : map.value(QStringLiteral("action")).toString());
    }
    return list;
}

class SidebarTest : public ::testing::Test {
protected:
    test::ShellFixture f;
    std::unique_ptr<RootViewModel> root = f.makeRoot();
    std::unique_ptr<SidebarModel> sidebar;

    void open() { sidebar = f.makeSidebar(root.get()); }
};

} // namespace

TEST_F(SidebarTest, ListsAndShortcutNumbers)
{
    f.conversation(QStringLiteral("Older"), 30);
    f.conversation(QStringLiteral("Newest"), 1);
    f.conversation(QStringLiteral("Pinned"), 60, true);
    f.conversation(QStringLiteral("Archived"), 2, false, true);
    f.conversation(QStringLiteral("Prompt"), 10, false, false, QStringLiteral("Be brief."));
    f.conversation(QStringLiteral("   "), 40);
    for (int i = 0; i < 4; ++i)
        f.conversation(QStringLiteral("Filler %1").arg(i), 100 + i);
    open();

    EXPECT_EQ(titles(sidebar->recent()), (QStringList{"Pinned", "Newest", "Prompt", "Older", "New Chat", "Filler 0",
                                                     "Filler 1", "Filler 2", "Filler 3"}));
    EXPECT_EQ(titles(sidebar->archived()), QStringList{"Archived"});
    EXPECT_EQ(titles(sidebar->prompts()), QStringList{"Prompt"});

    // Four fixed entries take 1 to 4; recent rows follow; a prompt takes its
    // conversation's number in Recent chats.
    const QVariantList fixed = sidebar->sceneItems();
    ASSERT_EQ(fixed.size(), 4);
    EXPECT_EQ(fixed[0].toMap()[QStringLiteral("kind")].toInt(), int(RootViewModel::NewChat));
    EXPECT_EQ(fixed[3].toMap()[QStringLiteral("title")].toString(), QStringLiteral("Casual Chat"));
    EXPECT_EQ(numberOf(sidebar->recent(), QStringLiteral("Pinned")), 5);
    EXPECT_EQ(numberOf(sidebar->recent(), QStringLiteral("Prompt")), 7);
    EXPECT_EQ(numberOf(sidebar->prompts(), QStringLiteral("Prompt")), 7);
    EXPECT_EQ(numberOf(sidebar->archived(), QStringLiteral("Archived")), 0);

    // Without the two optional entries: new chat 1, casual chat 2, the newest recent chat 3.
    f.shared.setValue(rawValue(StorageKey::showSidebarTranslation), false);
    f.shared.setValue(rawValue(StorageKey::showSidebarImageGeneration), false);
    EXPECT_EQ(sidebar->sceneItems().size(), 2);
    EXPECT_EQ(numberOf(sidebar->recent(), QStringLiteral("Pinned")), 3);

    // The title of the new-chat entry follows the announcement.
    Q_EMIT f.bus.newConversationTitleChanged(QStringLiteral("Draft about Lisbon"));
    EXPECT_EQ(sidebar->sceneItems()[0].toMap()[QStringLiteral("title")].toString(), QStringLiteral("Draft about Lisbon"));
}

TEST_F(SidebarTest, ContextMenusAndTheirEffects)
{
    auto chat = f.conversation(QStringLiteral("Chat"), 1);
    auto prompt = f.conversation(QStringLiteral("Prompt"), 2, false, false, QStringLiteral("Be brief."));
    open();
    const QString chatId = test::ShellFixture::idText(*chat);
    const QString promptId = test::ShellFixture::idText(*prompt);

    EXPECT_EQ(actions(sidebar->contextMenu(promptId, true)), (QStringList{"pin", "archive", "-", "delete"}));
    EXPECT_EQ(actions(sidebar->contextMenu(chatId, false)), (QStringList{"archive", "-", "delete"}));

    sidebar->perform(QStringLiteral("pin"), promptId, true);
    EXPECT_TRUE(prompt->isPinned());
    EXPECT_EQ(actions(sidebar->contextMenu(promptId, true)), (QStringList{"unpin", "archive", "-", "delete"}));
    EXPECT_EQ(titles(sidebar->recent()).first(), QStringLiteral("Prompt")); // pinned sorts first

    sidebar->perform(QStringLiteral("archive"), chatId, false);
    EXPECT_EQ(titles(sidebar->archived()), QStringList{"Chat"});
    EXPECT_EQ(actions(sidebar->contextMenu(chatId, false)), (QStringList{"unarchive", "-", "delete"}));
    sidebar->perform(QStringLiteral("unarchive"), chatId, false);
    EXPECT_TRUE(titles(sidebar->archived()).isEmpty());

    // Delete on a Recent row of a prompt only empties it: it leaves Recent chats, stays a prompt.
    root->selectChat(promptId);
    sidebar->perform(QStringLiteral("delete"), promptId, false);
    EXPECT_FALSE(titles(sidebar->recent()).contains(QStringLiteral("Prompt")));
    EXPECT_EQ(titles(sidebar->prompts()), QStringList{"Prompt"});
    EXPECT_TRUE(root->isCurrent(RootViewModel::Chat, promptId)); // the scene is left as it was
    // On its Prompts row it is deleted for good.
    sidebar->perform(QStringLiteral("delete"), promptId, true);
    EXPECT_TRUE(titles(sidebar->prompts()).isEmpty());
    sidebar->perform(QStringLiteral("delete"), chatId, false);
    EXPECT_TRUE(titles(sidebar->recent()).isEmpty());
    EXPECT_FALSE(sidebar->showError());
}

TEST_F(SidebarTest, PromptCreationOpensTheNewConversation)
{
    open();
    f.settings.setDefaultContextMessages(12);
    const QString id = sidebar->createPrompt(QStringLiteral("Translator"), QStringLiteral("Translate to English."));
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(root->sceneKind(), RootViewModel::Conversation);
    EXPECT_EQ(root->conversationId(), id);
    EXPECT_EQ(titles(sidebar->prompts()), QStringList{"Translator"});
    EXPECT_EQ(titles(sidebar->recent()), QStringList{"Translator"});
    EXPECT_EQ(sidebar->promptRows().conversationAt(0)->trackCount(), 12);
}

TEST_F(SidebarTest, LinksOpenConversationsAndPlaceTheirMessage)
{
    auto older = f.conversation(QStringLiteral("Work"), 20);
    auto pinned = f.conversation(QStringLiteral("Work"), 60, true);
    auto other = f.conversation(QStringLiteral("Other"), 5);
    open();
    QSignalSpy handed(&f.bus, &NotificationBus::receiveUrlSchema);

    struct Case {
        QString url;
        QString opens;  // the conversation id shown afterwards, empty: unchanged
        QString error;  // the alert's title, empty: none
        bool message;   // a message is handed to the screen
    };
    const QString pinnedId = test::ShellFixture::idText(*pinned);
    const QString otherId = test::ShellFixture::idText(*other);
    const Case cases[] = {
        {QStringLiteral("velmora://conversations/Work?message=Hi"), pinnedId, {}, true},
        {QStringLiteral("velmora://conversations/") + otherId + u'?', otherId, {}, false},
        {QStringLiteral("velmora://conversations/") + otherId.toLower() + u'?', {}, QStringLiteral("No conversation found."), false},
        {QStringLiteral("velmora://conversations/Nobody?message=x"), {}, QStringLiteral("No conversation found."), false},
        {QStringLiteral("velmora://settings?x=1"), {}, QStringLiteral("Invalidate url: velmora://settings?x=1"), false},
        {QStringLiteral("velmora://team/join?domain=d"), {}, QStringLiteral("Invalidate url: velmora://team/join?domain=d"), false},
        {QStringLiteral("velmora://team/join?domain=d&token=t"), {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        root->selectFixed(RootViewModel::Translation);
        sidebar->dismissError();
        handed.clear();
        sidebar->handleOpenURL(c.url);
        if (c.opens.isEmpty())
            EXPECT_EQ(root->sceneKind(), RootViewModel::Translation);
        else
            EXPECT_EQ(root->conversationId(), c.opens);
        EXPECT_EQ(sidebar->showError(), !c.error.isEmpty());
        EXPECT_EQ(sidebar->errorMessage(), c.error);
        if (c.message) {
            ASSERT_TRUE(handed.wait(1000));
            using Payload = QMap<QString, QString>;
            const auto payload = handed.first().first().value<Payload>();
            EXPECT_EQ(payload.value(QStringLiteral("message")), QStringLiteral("Hi"));
            EXPECT_EQ(payload.value(QStringLiteral("id")), c.opens);
        } else {
            QCoreApplication::processEvents();
            EXPECT_TRUE(handed.isEmpty());
        }
    }
    Q_UNUSED(older);

    // The casual chat's message goes to this window's casual chat only.
    handed.clear();
    sidebar->handleOpenURL(QStringLiteral("velmora://conversations?message=Hello"));
    EXPECT_EQ(root->sceneKind(), RootViewModel::CasualChat);
    ASSERT_TRUE(handed.wait(1000));
    using Payload = QMap<QString, QString>;
    EXPECT_EQ(handed.last().first().value<Payload>().value(QStringLiteral("id")),
              root->casualState()->id().toString(QUuid::WithoutBraces).toUpper());
}

TEST_F(SidebarTest, SectionTogglesAreRemembered)
{
    open();
    EXPECT_TRUE(sidebar->togglePrompts());
    EXPECT_TRUE(sidebar->toggleHistory());
    EXPECT_FALSE(sidebar->toggleArchived());
    sidebar->setToggleHistory(false);
    sidebar->setToggleArchived(true);
    auto second = f.makeSidebar(root.get()); // another window
    EXPECT_FALSE(second->toggleHistory());
    EXPECT_TRUE(second->toggleArchived());
}

TEST_F(SidebarTest, CloudUsageProgress)
{
    open();
    sidebar->setUsageLoader([](const QString &) { return QList<QPair<double, double>>{{1, 4}, {2, 4}}; });
    sidebar->updateProgress();
    EXPECT_DOUBLE_EQ(sidebar->progress(), 3.0 / 8.0);
    sidebar->setUsageLoader([](const QString &) { return std::nullopt; }); // a failed query
    sidebar->updateProgress();
    EXPECT_DOUBLE_EQ(sidebar->progress(), 3.0 / 8.0);
    sidebar->setUsageLoader([](const QString &) { return QList<QPair<double, double>>{}; });
    sidebar->updateProgress();
    EXPECT_TRUE(std::isnan(sidebar->progress()));
}
