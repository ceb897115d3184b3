// Titles and icons asked of the conversation's own model over the wire: the
// fixed instructions, the 200-character cut, blank and unknown answers, and
// the rules that keep a request from being made at all.

#include "ChatFixture.h"

using namespace velmora;
using namespace velmora::test;

namespace {

class TitleTest : public testing::Test, public ChatFixture {
public:
    // A conversation that already holds one exchange.
    std::shared_ptr<StoredConversation> answeredConversation(int messages = 2)
    {
        auto conversation = this->conversation();
        MessageManager manager(context());
        // Even numbers are questions and odd ones replies, so the default of 2 stores user "m0"
        // and assistant "m1". A count of 1 leaves a question without a reply, and 3 ends on a
        // second question; tests below rely on both shapes.
        for (int n = 0; n < messages; ++n)
            manager.createMessage(n % 2 ? ChatMessage::Role::assistant : ChatMessage::Role::user,
                                  QStringLiteral("m%1").arg(n), std::nullopt, conversation->id(), false);
        context().save();
        return conversation;
    }
};

TEST(TitlePrompts, InstructionsAreFixed)
{
    const QString title = ConversationState::titlePrompt(QStringLiteral("  Hi  "));
    // The sizes are UTF-8 bytes: 456 for the instruction up to the text, 2 for the trimmed "Hi", 4
    // for the line feed and the three closing quotes. Blanks left around the text would add four
    // more.
    EXPECT_EQ(title.toUtf8().size(), 456 + 2 + 4);
    EXPECT_TRUE(title.endsWith(QStringLiteral("User Text: \"\"\"\nHi\n\"\"\"")));
    const QString icon = ConversationState::iconPrompt(QStringLiteral(" Hi\n"));
    EXPECT_EQ(icon.toUtf8().size(), 108 + 2);
    EXPECT_TRUE(icon.startsWith(QString::fromUtf8("请为下面这句话选一个 SF Symbol，")));
    EXPECT_TRUE(icon.endsWith(QStringLiteral(":\n\n\n\n\nHi")));

    // A pasted log of 10 MB: its beginning names the conversation, and the
    // title and icon requests do not send it whole again.
    QString log;
    while (log.size() < 10 * 1024 * 1024)
        log += QStringLiteral("12:00 INFO served 😀\n");
    const QString longTitle = ConversationState::titlePrompt(log);
    // The length here counts UTF-16 units, while 456 was measured in bytes. UTF-8 never needs
    // fewer bytes than UTF-16 needs units, so the limit still holds as an upper bound.
    EXPECT_LE(longTitle.size(), 456 + 4 + ConversationState::promptTextLength);
    EXPECT_TRUE(longTitle.contains(log.left(200)));
    const QString longIcon = ConversationState::iconPrompt(log);
    EXPECT_LE(longIcon.size(), 108 + ConversationState::promptTextLength);
    EXPECT_FALSE(longIcon.back().isHighSurrogate()) << "never half a character";
    // The emoji takes two UTF-16 units, and the letters fill all places but one. A plain cut at
    // promptTextLength would keep its first half, so the cut has to step back and end on the last
    // "a".
    const QString emojiAtTheCut = QString(ConversationState::promptTextLength - 1, u'a') + QStringLiteral("😀 and more");
    EXPECT_TRUE(ConversationState::iconPrompt(emojiAtTheCut).endsWith(u'a')) << "the emoji goes whole";
}

TEST_F(TitleTest, TitlesFromTheModelsReply)
{
    // The first chunk brings 150 characters, which is not past 200, so reading goes on. The second
    // makes 250 and ends the reading, so the expected title is 250 characters long and the third
    // chunk has no part in it.
    const QString long150(150, QLatin1Char('a'));
    const QString more100(100, QLatin1Char('b'));
    struct Case {
        const char *name;
        HttpScript reply;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"blanks and a line feed around it", textReply({QStringLiteral("  Weather "), QStringLiteral("today\n")}),
         QStringLiteral("Weather today")},
        {"only white space", textReply({QStringLiteral("  \n ")}), std::nullopt},
        {"line breaks inside: stored on one line",
         textReply({QStringLiteral("Weather\n\n"), QStringLiteral("  in Paris\r\ntoday")}),
         QStringLiteral("Weather in Paris today")},
        {"reading stops at the first chunk past 200 characters, which is kept whole",
         textReply({long150, more100, QStringLiteral("never read")}), long150 + more100},
        {"a failing request", HttpScript::json(500, R"({"error":{"message":"down"}})"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(c.reply);
        // Each case needs a fresh conversation, because a title that is already present keeps the
        // request from being made.
        auto conversation = answeredConversation();
        auto chat = this->chat(conversation);
        await(chat->generateTitle(QStringLiteral(" What is the weather? ")));
        EXPECT_EQ(conversation->title(), c.expected);
        // The title has to be saved by the time the task ends, not just set on the row. For the
        // cases without a title this shows that nothing was left pending either.
        EXPECT_FALSE(conversation->hasChanges());
    }
    const auto requests = chatRequests(true);
    // One request for each case also means that the reply with status 500 was not asked for again.
    ASSERT_EQ(requests.size(), std::size(cases));
    const Json body = requestJson(requests[0]);
    // The title request carries the instruction alone; the stored messages "m0" and "m1" are not
    // sent along, unlike the icon request further down.
    EXPECT_EQ(body["messages"].size(), 1u);
    EXPECT_EQ(body["messages"][0]["content"],
              ConversationState::titlePrompt(QStringLiteral("What is the weather?")).toStdString());
    EXPECT_FALSE(body.contains("tools"));
}

TEST_F(TitleTest, NoRequestIsMadeWhenATitleCannotBeWanted)
{
    struct Case {
        const char *name;
        std::function<std::shared_ptr<StoredConversation>(TitleTest &)> conversation;
        std::optional<QString> text;
        bool consent = true;
    };
    const Case cases[] = {
        {"a title that is empty but present",
         [](TitleTest &t) {
             auto c = t.answeredConversation();
             c->setTitle(QString());
             return c;
         },
         QStringLiteral("hello")},
        {"no text", [](TitleTest &t) { return t.answeredConversation(); }, std::nullopt},
        {"blank text", [](TitleTest &t) { return t.answeredConversation(); }, QStringLiteral("  ")},
        {"no reply stored yet", [](TitleTest &t) { return t.answeredConversation(1); }, QStringLiteral("hello")},
        {"no consent to share data", [](TitleTest &t) { return t.answeredConversation(); }, QStringLiteral("hello"),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The settings are shared by the whole loop, so the consent is set anew for each case
        // instead of only where it is refused.
        settings.setThirdPartyDataSharingConsented(c.consent);
        auto chat = this->chat(c.conversation(*this));
        await(chat->generateTitle(c.text));
        await(chat->generateIcon(c.text));
    }
    // Connections are counted rather than requests, so even opening one to the server would fail
    // the test.
    EXPECT_EQ(server.connectionCount(), 0);
}

TEST_F(TitleTest, IconIsKeptOnlyWhenTheReplyNamesAKnownSymbol)
{
    struct Case {
        const char *name;
        QString reply;
        std::optional<QString> expected;
    };
    // The trimmed reply as a whole must be a known name. "Use sun.max" contains one but is not
    // searched for it, and the icon stays unset.
    const Case cases[] = {
        {"a symbol name with blanks around it", QStringLiteral("  sun.max \n"), QStringLiteral("sun.max")},
        {"words around the name", QStringLiteral("Use sun.max"), std::nullopt},
        {"no known symbol", QStringLiteral("moon.fancy"), std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.enqueue(textReply({c.reply}));
        auto conversation = answeredConversation();
        auto chat = this->chat(conversation);
        // The icon request sends the loaded messages as context. With both loaded, the body
        // checked below holds "m0", "m1" and then the instruction, three messages in all.
        await(chat->messagesStore().loadMessages());
        await(chat->generateIcon(QStringLiteral("sunny day")));
        EXPECT_EQ(conversation->systemIcon(), c.expected);
    }
    const Json body = requestJson(chatRequests(true).at(0));
    ASSERT_EQ(body["messages"].size(), 3u) << "the context and the icon instruction";
    EXPECT_EQ(body["messages"][2]["content"], ConversationState::iconPrompt(QStringLiteral("sunny day")).toStdString());

    // Three loaded messages, or a title, and nothing is asked.
    const int before = server.requestCount();
    auto busy = this->chat(answeredConversation(3));
    await(busy->messagesStore().loadMessages());
    await(busy->generateIcon(QStringLiteral("sunny day")));
    auto titled = answeredConversation();
    titled->setTitle(QStringLiteral("Named"));
    await(this->chat(titled)->generateIcon(QStringLiteral("sunny day")));
    EXPECT_EQ(server.requestCount(), before);
}

} // namespace
