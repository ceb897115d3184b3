// What a chat derives from its conversation and its settings, and the chat
// messages its stored rows become: the context window cut at separators and
// bounded by the limit, the count text, the system prompt, merging for the
// models that need it, the current-time note.

#include "ChatFixture.h"

#include "Velmora/Providers/ModelService.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The tests write rows with chosen roles, open a chat on the conversation and compare what the
// chat derives with expected values. addRows numbers each row's content from m_next, so a row can
// be recognised by its number after the chat has filtered and cut the list. Expected windows are
// therefore written as number ranges. Rows must be saved before the chat reads them, while
// conversation fields and settings can change under an open chat, whose next getter call reflects
// the change.
class HistoryTest : public testing::Test, public ChatFixture {
protected:
    // Rows of the given roles, oldest first, with contents "1", "2", ...
    void addRows(const std::shared_ptr<StoredConversation> &conversation, const QStringList &roles)
    {
        // Each row is created as an unsaved user row, and its role is then overwritten as plain
        // text. That lets a test store "separator", or a null string for a row without role. The
        // single save after the loop writes them all.
        MessageManager manager(context());
        for (const QString &role : roles) {
            auto row = manager.createMessage(ChatMessage::Role::user, QString::number(++m_next), std::nullopt,
                                             conversation->id(), false);
            row->setRole(role);
            // The counter doubles as the creation time, so the rows have distinct, rising
            // timestamps and their order does not depend on how fast the loop runs.
            row->setCreatedAt(m_next);
        }
        context().save();
    }
    static QStringList contents(const std::vector<std::shared_ptr<StoredMessage>> &rows)
    {
        QStringList found;
        // A row without content still yields an empty entry, so positions in the result match
        // positions in the rows.
        for (const auto &row : rows)
            found.append(row->content().value_or(QString()));
        return found;
    }
    static QStringList repeat(const QString &role, int count)
    {
        QStringList roles;
        for (int i = 0; i < count; ++i)
            roles.append(role);
        return roles;
    }
    static QStringList numbers(int from, int to)
    {
        // Both ends are included: numbers(13, 32) gives twenty entries.
        QStringList list;
        for (int n = from; n <= to; ++n)
            list.append(QString::number(n));
        return list;
    }

private:
    // Counts on across all conversations of one test and is never reset, so a second conversation
    // does not start at "1". GoogleTest builds a new fixture for each test, which starts it at 0
    // again.
    int m_next = 0;
};

TEST_F(HistoryTest, ContextWindowAndCountText)
{
    const QStringList turns = [] {
        QStringList roles;
        for (int i = 0; i < 30; ++i)
            roles.append(i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"));
        return roles;
    }();
    // The expected contents are written as if the case's first row were "1"; the loop shifts them
    // to the numbers really stored.
    struct Case {
        const char *name;
        qint64 limit;
        QStringList roles;
        QStringList expected;
        QString countText;
    };
    // In the first case the user row is 1, the separator 2 and the turns 3 to 32, so a limit of 20
    // leaves 13 to 32. With the user's row 31 newest, that row comes on top of the limit: 11 to 31
    // is 21 rows, yet the text stays "20". In the tool case, counting back from 8 takes 8, 4, 3
    // and 2 as the four, and tool rows 5 to 7 ride along.
    const Case cases[] = {
        {"thirty rows after a separator, newest a reply", 20,
         QStringList{QStringLiteral("user"), QStringLiteral("separator")} + turns, numbers(13, 32), QStringLiteral("20")},
        {"newest row is the user's: one more", 20, turns + QStringList{QStringLiteral("user")}, numbers(11, 31),
         QStringLiteral("20")},
        {"tool results do not count", 4,
         QStringList{QStringLiteral("user"), QStringLiteral("assistant"), QStringLiteral("user"), QStringLiteral("assistant"),
                     QStringLiteral("tool"), QStringLiteral("tool"), QStringLiteral("tool"), QStringLiteral("assistant")},
         numbers(2, 8), QStringLiteral("4")},
        {"newest row a separator", 20, QStringList{QStringLiteral("user"), QStringLiteral("separator")}, {},
         QStringLiteral("0/20")},
        {"fewer rows than the limit", 20, repeat(QStringLiteral("assistant"), 7), numbers(1, 7), QStringLiteral("7/20")},
        {"limit zero", 0, QStringList{QStringLiteral("user"), QStringLiteral("assistant")}, {}, QStringLiteral("0")},
        {"limit zero, newest the user's", 0, QStringList{QStringLiteral("assistant"), QStringLiteral("user")},
         QStringList{QStringLiteral("2")}, QStringLiteral("0")},
        {"rows without role count", 2,
         QStringList{QStringLiteral("assistant"), QStringLiteral("assistant"), QString()}, numbers(2, 3),
         QStringLiteral("2")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto conversation = this->conversation(c.limit);
        addRows(conversation, c.roles);
        // The offset between the case's numbering and the stored contents. The first case stores
        // 32 rows, so the second starts at "33", the base is 32 and its expected 11 to 31 become
        // 43 to 63.
        const auto base = contents(storedMessages(conversation->id())).value(0).toInt() - 1;
        auto chat = this->chat(conversation);
        QStringList expected;
        for (const QString &n : c.expected)
            expected.append(QString::number(n.toInt() + base));
        EXPECT_EQ(contents(chat->contextMessages()), expected);
        EXPECT_EQ(chat->contextCountText(), c.countText);
    }
}

TEST_F(HistoryTest, DerivedValuesFollowTheConversationElseTheDefaults)
{
    settings.setDefaultContextMessages(12);
    settings.setDefaultModel(QStringLiteral("default-model"));
    // A count of -1 stands for "use the default", whereas 0 set below is a real limit and must not
    // fall back to 12.
    auto conversation = this->conversation(-1);
    conversation->setProviderID(std::nullopt);
    auto chat = this->chat(conversation);
    EXPECT_EQ(chat->contextMessageLimit(), 12) << "a negative count means the default";
    conversation->setTrackCount(0);
    EXPECT_EQ(chat->contextMessageLimit(), 0);
    EXPECT_EQ(chat->model(), QStringLiteral("test-model"));

    // The default now names a stored provider, so an empty result below shows that the
    // conversation's own lack of one wins.
    settings.setDefaultProviderID(providerId.toString(QUuid::WithoutBraces));
    EXPECT_FALSE(chat->providerId()) << "a conversation without provider does not take the default";
    EXPECT_EQ(chat->vendorName(), QString());

    // Without a conversation, provider, model and limit all come from the settings. They are read
    // on each call, as the change to an invalid provider id further down shows on this same chat.
    auto fresh = this->chat(nullptr);
    EXPECT_EQ(fresh->providerId(), providerId);
    EXPECT_EQ(fresh->model(), QStringLiteral("default-model"));
    EXPECT_EQ(fresh->contextMessageLimit(), 12);
    settings.setDefaultProviderID(QStringLiteral("not a uuid"));
    EXPECT_FALSE(fresh->providerId());

    auto served = this->chat(this->conversation());
    EXPECT_EQ(served->vendorName(), QStringLiteral("openaiCompatible"));

    // A search model replaces the conversation's model in the request only while that mode is set;
    // server search goes back to "test-model".
    const ProviderModel chosen{LLMProvider{providerId, LLMProviderSettings::mlx()}, QStringLiteral("searcher")};
    served->setSearchMode(SearchMode::model(chosen));
    EXPECT_EQ(served->requestModel(), QStringLiteral("searcher"));
    served->setSearchMode(SearchMode::serverSearch());
    EXPECT_EQ(served->requestModel(), QStringLiteral("test-model"));
}

TEST_F(HistoryTest, ChatsOnOneConversationAreEqual)
{
    auto conversation = this->conversation();
    auto a = this->chat(conversation);
    auto b = this->chat(conversation);
    EXPECT_TRUE(*a == *b);
    // Chats that compare equal must also hash equal, or a QHash or QSet would hold the same
    // conversation twice.
    EXPECT_EQ(qHash(*a), qHash(*b));
    auto c = this->chat(nullptr);
    auto d = this->chat(nullptr);
    EXPECT_FALSE(*c == *d) << "chats without conversation get a random id each";
}

TEST_F(HistoryTest, ChatMessagesCarryTheSystemPromptTheContextAndTheNewText)
{
    auto conversation = this->conversation();
    addRows(conversation, {QStringLiteral("user"), QStringLiteral("system"), QStringLiteral("assistant")});
    auto chat = this->chat(conversation);

    conversation->setSystemPrompt(QStringLiteral("   \n"));
    auto messages = chat->buildChatMessages();
    ASSERT_EQ(messages.size(), 2) << "a blank prompt adds nothing; system rows are not sent";
    EXPECT_EQ(messages[0].role, QStringLiteral("user"));

    conversation->setSystemPrompt(QStringLiteral("  Be brief. "));
    chat->setInput(QStringLiteral("  typed "));
    // The five messages are the trimmed prompt, rows "1" and "3", the typed input and the extra
    // text. Row "2" has the system role and is left out.
    messages = chat->buildChatMessages(QStringLiteral("  extra  "));
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[0].role, QStringLiteral("system"));
    EXPECT_EQ(messages[0].text(), QStringLiteral("Be brief."));
    EXPECT_EQ(messages[3].text(), QStringLiteral("typed"));
    EXPECT_EQ(messages[4].text(), QStringLiteral("extra"));
    EXPECT_FALSE(messages[4].images());

    // With a system message in front, the note is appended to it and the count stays 5. Without
    // one, as in the bare list below, a new system message is put first.
    ConversationState::addCurrentTimeNote(messages);
    ASSERT_EQ(messages.size(), 5);
    EXPECT_TRUE(messages[0].text().startsWith(QStringLiteral("Be brief.\n\nCurrent Time: ")));
    EXPECT_TRUE(messages[0].text().contains(QStringLiteral("Z, timezone: ")));
    QList<ChatMessage> bare{ChatMessage::user(QStringLiteral("hi"))};
    ConversationState::addCurrentTimeNote(bare);
    ASSERT_EQ(bare.size(), 2);
    EXPECT_EQ(bare[0].role, QStringLiteral("system"));
}

TEST_F(HistoryTest, MessagesAreMergedOnlyForTheModelsThatNeedIt)
{
    const QList<ChatMessage> twoUsers{ChatMessage::user(QStringLiteral("a")), ChatMessage::user(QStringLiteral("b"))};
    struct Case {
        const char *model;
        qsizetype expected;
    };
    // Two user messages in a row become one for the first two models. "my-claude" keeps both, so a
    // name that merely contains "claude" is not enough.
    for (const Case &c : {Case{"claude-sonnet-4-5", 1}, Case{"deepseek-r1", 1}, Case{"gpt-4o", 2}, Case{"my-claude", 2}}) {
        auto conversation = this->conversation();
        conversation->setModel(QString::fromUtf8(c.model));
        EXPECT_EQ(this->chat(conversation)->adaptMessagesForModel(twoUsers).size(), c.expected) << c.model;
    }
    EXPECT_EQ(this->chat(nullptr)->adaptMessagesForModel(twoUsers).size(), 2);
}

} // namespace
