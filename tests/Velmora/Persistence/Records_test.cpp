// Conversation and message records: the managers, the stamps, the JSON kept in
// message rows, the conversion into chat messages and the standard requests.

#include "StoreFixture.h"

#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/JsonText.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/StoreTime.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"

#include "support/GeneratedText.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace velmora;
using namespace velmora::test;

namespace {

// Runs each TEST_P below once per store kind. The member order matters: store must be built first,
// because both managers take its context when they are constructed. context() asks the store again
// at each call, and after store.reopen() the tests read through it and not through the managers.
class RecordsTest : public testing::TestWithParam<StoreKind> {
protected:
    StoreFixture store{GetParam()};
    ManagedObjectContext &context() { return store.context(); }
    MessageManager messages{store.context()};
    ConversationManager conversations{store.context()};

    // Makes a user message without a thread and saves it at once, which the last argument asks
    // for. With no chat id the message belongs to the casual chat.
    std::shared_ptr<StoredMessage> storedMessage(const std::optional<QUuid> &chat, const QString &text)
    {
        return messages.createMessage(ChatMessage::Role::user, text, std::nullopt, chat, true);
    }
    // Counts through the context, so messages that are inserted but not yet saved are included.
    // Passing nullopt counts the rows that have no chat id, that is, the casual chat.
    qint64 messagesOf(const std::optional<QUuid> &chat)
    {
        FetchRequest request = StoredMessage::fetchRequest();
        request.predicate = Predicate::equal("chatId", chat);
        return context().count(request);
    }
};

// Builds a tool call with fixed contents, so that two calls with the same id compare equal. A null
// id leaves call.id unset, which is different from an empty id.
ToolCall call(const char *id)
{
    ToolCall call;
    call.type = QStringLiteral("function");
    call.index = 0;
    if (id)
        call.id = QString::fromLatin1(id);
    call.function.name = QStringLiteral("get_time");
    call.function.arguments = QStringLiteral("{\"zone\":\"UTC\"}");
    return call;
}

} // namespace

TEST_P(RecordsTest, StampsTheConversationWithItsNewestMessage)
{
    const QString family = QStringLiteral("👨‍👩‍👧");
    // The limit of 100 counts characters as a reader sees them, not UTF-16 units. In the second
    // case 99 letters and the family emoji make exactly 100, although the emoji alone takes 8
    // units (three surrogate pairs and two joiners), so the preview is 107 units long. Cutting at
    // unit 100 would split the emoji.
    struct Case {
        const char *name;
        std::optional<QString> content;
        QString preview;
    };
    const Case cases[] = {
        {"150 characters", QString(150, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
        {"an emoji sequence stays whole", QString(99, QLatin1Char('a')) + family + QStringLiteral("tail"),
         QString(99, QLatin1Char('a')) + family},
        {"short", QStringLiteral("hi"), QStringLiteral("hi")},
        {"no content stamps the empty preview", std::nullopt, QStringLiteral("")},
    };
    auto conversation = conversations.create(QUuid::createUuid());
    for (const Case &c : cases) {
        // Resets the stamp, which the cases share through one conversation. Without this the time
        // left by creation or by the previous case could pass the check at the end of the loop.
        conversation->setUpdatedAt(0);
        auto message = messages.createMessage(ChatMessage::Role::user, c.content, std::nullopt, conversation->id(), false);
        // Read just before the update, so the stamp can only be equal or later. The check is not
        // for equality because the clock may move on between the two readings.
        const qint64 before = storeSecondsNow();
        conversation->updateLastMessage(*message);
        EXPECT_EQ(conversation->lastMessageId(), message->id()) << c.name;
        EXPECT_EQ(conversation->lastMessagePreview(), std::optional<QString>(c.preview)) << c.name;
        EXPECT_TRUE(conversation->lastMessagePreview().has_value()) << c.name;
        EXPECT_GE(conversation->updatedAt(), before) << c.name;
    }
}

TEST(ConversationTitles, OneLineAsTheBreaksPatternMakesIt)
{
    // Each break with the spaces around it one space, as this pattern first
    // defined it, on texts of every break, the spaces \s stands for, spaces
    // it does not (no-break, ideographic), letters and half a surrogate pair.
    static const QRegularExpression breaks(QStringLiteral("\\s*[\\r\\n\\x{2028}\\x{2029}\\x{0085}\\v\\f]\\s*"));
    // The pieces mix breaks that \s also matches with breaks that it does not, and the two behave
    // differently in a run. Two line feeds between letters fall into one match and become one
    // space, while two U+2028 in a row are two matches and leave two spaces. Spaces with no break
    // beside them stay as they are.
    const QStringList pieces{QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\v"), QStringLiteral("\f"),
                             QString(QChar(0x2028)), QString(QChar(0x2029)), QString(QChar(0x85)),
                             QStringLiteral(" "), QStringLiteral(" "), QStringLiteral("\t"), QString(QChar(0xA0)),
                             QString(QChar(0x3000)), QStringLiteral("a"), QStringLiteral("b"),
                             QStringLiteral("\U0001F44D"), QString(QChar(0xDC00))};
    for (const QString &text : velmora::testsupport::generatedTexts(pieces, 40000, 10)) {
        QString expected = text;
        expected.replace(breaks, QStringLiteral(" "));
        // Stops at the first text that differs, and prints it percent-encoded because most of the
        // pieces would be invisible or ambiguous in the test output.
        ASSERT_EQ(StoredConversation::singleLine(text), expected) << text.toUtf8().toPercentEncoding().constData();
    }
}

TEST(ConversationTitles, DisplayTitleAndSystemPrompt)
{
    StoreFixture store;
    auto conversation = store.context().insertNew<StoredConversation>();
    // Titles are trimmed, and a blank or absent one falls back to "New Chat". The limit is 60
    // visible characters, with the ellipsis added on top: 60 characters are shown unchanged, and
    // 61 become 60 and "…". The thumb with its skin tone counts as one, so 59 letters and the
    // thumb just fit.
    const std::pair<std::optional<QString>, QString> titles[] = {
        {QStringLiteral("   "), QStringLiteral("New Chat")},
        {std::nullopt, QStringLiteral("New Chat")},
        {QStringLiteral("\n Trip plans \t"), QStringLiteral("Trip plans")},
        // A model's title of 200 characters: shown cut, with "…" (never half an emoji).
        {QString(59, QLatin1Char('a')) + QStringLiteral("👍🏽") + QString(140, QLatin1Char('b')),
         QString(59, QLatin1Char('a')) + QStringLiteral("👍🏽…")},
        {QString(60, QChar(0x6807)), QString(60, QChar(0x6807))},
        {QString(61, QChar(0x6807)), QString(60, QChar(0x6807)) + QStringLiteral("…")},
    };
    for (const auto &[title, shown] : titles) {
        conversation->setTitle(title);
        EXPECT_EQ(conversation->displayTitle(), shown);
        // Only the title of 203 units gets here (59 + 4 + 140). It shows that the cut is made when
        // the title is displayed and that the setter does not shorten the stored value.
        if (title && title->size() > 100)
            EXPECT_EQ(conversation->title(), title) << "stored whole";
    }
    // A prompt of nothing but white space counts as no prompt, just like an absent one.
    const std::pair<std::optional<QString>, bool> prompts[] = {
        {std::nullopt, false}, {QStringLiteral(" \n"), false}, {QStringLiteral("Be brief."), true}};
    for (const auto &[prompt, has] : prompts) {
        conversation->setSystemPrompt(prompt);
        EXPECT_EQ(conversation->hasSystemPrompt(), has);
    }
}

TEST_P(RecordsTest, CreatesMessagesWithTheirRole)
{
    // The last entry is a value outside the enumeration, and it must be stored as "user" and not
    // as an empty or unknown role.
    const std::pair<ChatMessage::Role, const char *> roles[] = {
        {ChatMessage::Role::user, "user"},
        {ChatMessage::Role::assistant, "assistant"},
        {ChatMessage::Role::system, "system"},
        {ChatMessage::Role::tool, "tool"},
        {ChatMessage::Role(42), "user"},
    };
    const QUuid chat = QUuid::createUuid();
    const QUuid thread = QUuid::createUuid();
    for (const auto &[role, text] : roles) {
        auto message = messages.createMessage(role, QStringLiteral("x"), thread, chat, false);
        EXPECT_EQ(message->role(), QString::fromLatin1(text));
        EXPECT_TRUE(message->isInserted()) << "not saved";
        // A count of milliseconds since 1970 has 13 digits for present-day dates, while one of
        // seconds has 10. Messages are stamped in milliseconds, unlike the conversations, whose
        // stamps are compared with storeSecondsNow().
        EXPECT_EQ(QString::number(message->createdAt()).size(), 13) << "milliseconds";
        EXPECT_EQ(message->chatId(), chat);
        EXPECT_EQ(message->threadId(), thread);
        EXPECT_TRUE(message->id().has_value());
    }
    // None of the five was saved, so this also shows that a count sees pending inserts.
    EXPECT_EQ(messagesOf(chat), 5);
    // Only a file store can be opened again. Doing so drops the pending rows, so the count falls
    // from 5 to 0. The file run ends here, and the check of a saved message below runs on the
    // memory store.
    if (store.isFile()) {
        store.reopen();
        EXPECT_EQ(messagesOf(chat), 0) << "nothing is stored until a save";
        return;
    }
    auto saved = storedMessage(chat, QStringLiteral("saved"));
    EXPECT_FALSE(saved->hasChanges());
}

// A separator carries an empty string and not a missing content, and it belongs to a chat but to
// no thread.
TEST_P(RecordsTest, SeparatorsAreStoredWithEmptyContent)
{
    const QUuid chat = QUuid::createUuid();
    auto separator = messages.createSeparator(chat, true);
    EXPECT_FALSE(separator->hasChanges());
    EXPECT_EQ(separator->role(), QStringLiteral("separator"));
    EXPECT_EQ(separator->content(), QStringLiteral(""));
    EXPECT_TRUE(separator->content().has_value());
    EXPECT_FALSE(separator->threadId().has_value());
}

TEST_P(RecordsTest, ToolMessagesAreFoundByCallId)
{
    const QUuid chat = QUuid::createUuid();
    // A new tool message is left unsaved and starts out waiting for the user's confirmation. The
    // call itself is kept in the row's tool calls, and its id is copied to toolCallId, the value
    // by which message() finds the row.
    auto tool = messages.createToolMessage(call("call_1"), QUuid::createUuid(), chat);
    EXPECT_TRUE(tool->isInserted()) << "not saved";
    EXPECT_EQ(tool->role(), QStringLiteral("tool"));
    EXPECT_EQ(tool->toolCallId(), QStringLiteral("call_1"));
    EXPECT_EQ(tool->content(), QStringLiteral("{\"status\":{\"need_user_confirmation\":{}}}"));
    EXPECT_EQ(tool->toolCalls(), QList<ToolCall>{call("call_1")});
    // This compares pointers, so the lookup has to hand back the very object that is registered in
    // the context, before the save as well as after it, and not a second copy of the row.
    EXPECT_EQ(messages.message(QStringLiteral("call_1")), tool) << "found while still pending";
    context().save();
    EXPECT_EQ(messages.message(QStringLiteral("call_1")), tool);

    auto anonymous = messages.createToolMessage(call(nullptr), std::nullopt, chat);
    context().save();
    EXPECT_FALSE(anonymous->toolCallId().has_value());
    // The row without a call id is already stored at this point. A null id must not match it, or a
    // lookup without an id would return some unrelated call.
    EXPECT_EQ(messages.message(QString()), nullptr);
    EXPECT_EQ(messages.message(QStringLiteral("x' OR '1'='1")), nullptr) << "the id is a bound value";
    EXPECT_EQ(messages.message(QStringLiteral("call_2")), nullptr);
}

TEST(MessageJson, ToolStatusReadsAndWrites)
{
    using S = ToolMessage::Status;
    // A status is an object with exactly one known key whose value is an empty object. Two keys,
    // an unknown key, a filled value or a plain string make the whole message unreadable, and so
    // does an output that is not a string. Unknown keys beside the status are ignored.
    struct Case {
        const char *content;
        std::optional<ToolMessage> expected;
    };
    const Case cases[] = {
        {R"({"status":{"running":{}}})", ToolMessage{S::running, std::nullopt}},
        {R"({"output":"42","status":{"finished":{}}})", ToolMessage{S::finished, QStringLiteral("42")}},
        {R"({"status":{"user_rejected":{}}})", ToolMessage{S::user_rejected, std::nullopt}},
        {R"({"status":{"user_approved":{}},"extra":1})", ToolMessage{S::user_approved, std::nullopt}},
        {R"({"status":"running"})", std::nullopt},
        {R"({"status":{"running":{},"failed":{}}})", std::nullopt},
        {R"({"status":{"running":{"x":1}}})", std::nullopt},
        {R"({"status":{"paused":{}}})", std::nullopt},
        {R"({"output":"x"})", std::nullopt},
        {R"({"status":{"failed":{}},"output":7})", std::nullopt},
        {"not json", std::nullopt},
        {nullptr, std::nullopt},
    };
    StoreFixture store;
    auto message = store.context().insertNew<StoredMessage>();
    for (const Case &c : cases) {
        message->setContent(c.content ? std::optional<QString>(QString::fromUtf8(c.content)) : std::nullopt);
        EXPECT_EQ(message->toolMessage(), c.expected) << (c.content ? c.content : "(none)");
    }
    message->setToolMessage(ToolMessage{S::failed, QStringLiteral("boom")});
    // Compared as parsed JSON, so that neither the order of the keys nor the spacing of the stored
    // text matters.
    EXPECT_EQ(decodeJSONString<Json>(message->content()),
              std::optional<Json>(json::parse(R"({"status":{"failed":{}},"output":"boom"})")));
    // Setting no tool message writes the JSON text "null" and does not clear the content. Reading
    // it back gives nullopt again.
    message->setToolMessage(std::nullopt);
    EXPECT_EQ(message->content(), QStringLiteral("null"));
    EXPECT_EQ(message->toolMessage(), std::nullopt);
}

TEST(MessageJson, ToolCallsAndQuotes)
{
    StoreFixture store;
    auto message = store.context().insertNew<StoredMessage>();
    // Text that is missing, is not JSON or is not an array reads as an empty list and not as an
    // error. A call with an empty function object is still a call, so the last text gives two.
    const std::pair<std::optional<QString>, qsizetype> readings[] = {
        {std::nullopt, 0}, {QStringLiteral("[]"), 0}, {QStringLiteral("garbage"), 0}, {QStringLiteral("{}"), 0},
        {QStringLiteral(R"([{"function":{}},{"id":"a","function":{"name":"f"},"thoughtSignature":"s"}])"), 2},
    };
    for (const auto &[text, count] : readings) {
        message->setToolCallsJSON(text);
        EXPECT_EQ(message->toolCalls().size(), count) << text.value_or(QStringLiteral("(none)")).toStdString();
    }
    // Written back, this call is only {"function":{}}: the unset fields are left out and not
    // written as null, but the function object stays. The comparison further down shows that both
    // calls survive the round trip.
    ToolCall bare;
    ToolCall full = call("c1");
    full.thoughtSignature = QStringLiteral("sig");
    message->setToolCalls({bare, full});
    EXPECT_EQ(json::parse(message->toolCallsJSON()->toUtf8()),
              json::parse(R"([{"function":{}},{"type":"function","index":0,"id":"c1",
                  "function":{"name":"get_time","arguments":"{\"zone\":\"UTC\"}"},"thoughtSignature":"sig"}])"));
    EXPECT_EQ(message->toolCalls(), (QList<ToolCall>{bare, full}));

    message->setQuotes(std::nullopt);
    EXPECT_EQ(message->quotesData(), QByteArray("null"));
    EXPECT_EQ(message->quotes(), std::nullopt);
    const QList<MessageQuote> quotes{{1, QStringLiteral("https://a.example/"), QStringLiteral("A")}};
    message->setQuotes(quotes);
    EXPECT_EQ(json::parse(*message->quotesData()), json::parse(R"([{"num":1,"url":"https://a.example/","title":"A"}])"));
    EXPECT_EQ(message->quotes(), quotes);
    // A quote without its url and title spoils the whole list: the result is nullopt, not a
    // shorter list or a quote with empty fields.
    message->setQuotesData(QByteArray(R"([{"num":1}])"));
    EXPECT_EQ(message->quotes(), std::nullopt);
}

TEST(MessageConversion, ByRole)
{
    StoreFixture store;
    auto message = store.context().insertNew<StoredMessage>();
    struct Case {
        const char *role;
        std::optional<QString> content;
        std::optional<QString> toolCallsJSON;
        std::optional<ChatMessage> expected;
    };
    // Separators, system messages, unknown roles and rows without a role give no chat message. An
    // empty user text gives an empty list of contents and not one empty text part. An assistant
    // row with "[]" must equal a message built without tool calls.
    const Case cases[] = {
        {"separator", QStringLiteral(""), std::nullopt, std::nullopt},
        {"system", QStringLiteral("be brief"), std::nullopt, std::nullopt},
        {"narrator", QStringLiteral("x"), std::nullopt, std::nullopt},
        {nullptr, QStringLiteral("x"), std::nullopt, std::nullopt},
        {"user", QStringLiteral("hi"), std::nullopt, ChatMessage(ChatMessage::Role::user, QStringLiteral("hi"))},
        {"user", QStringLiteral(""), std::nullopt, ChatMessage(ChatMessage::Role::user, QList<MessageContent>{})},
        {"assistant", std::nullopt, QStringLiteral("[]"), ChatMessage(ChatMessage::Role::assistant, QString())},
        {"assistant", QStringLiteral("let me check"), QStringLiteral(R"([{"id":"c1","function":{"name":"f"}}])"),
         ChatMessage(ChatMessage::Role::assistant, QStringLiteral("let me check"), std::nullopt,
                     QList<ToolCall>{ToolCall{std::nullopt, std::nullopt, QStringLiteral("c1"), {QStringLiteral("f"), std::nullopt}, std::nullopt}})},
        {"tool", QStringLiteral("{}"), std::nullopt,
         ChatMessage(ChatMessage::Role::tool, QStringLiteral("{}"), std::nullopt, std::nullopt, QStringLiteral("c1"))},
    };
    // Set once and left on the row for all the cases, so the last check in the loop can show that
    // the id is passed on for the tool role and ignored for the others.
    message->setToolCallId(QStringLiteral("c1"));
    for (const Case &c : cases) {
        message->setRole(c.role ? std::optional<QString>(QString::fromLatin1(c.role)) : std::nullopt);
        message->setContent(c.content);
        message->setToolCallsJSON(c.toolCallsJSON);
        auto converted = chatMessage(*message, {});
        // Has to be an ASSERT: the lines below dereference c.expected, which is safe only if both
        // sides agree on having a value.
        ASSERT_EQ(converted.has_value(), c.expected.has_value()) << (c.role ? c.role : "(none)");
        if (!converted)
            continue;
        EXPECT_EQ(converted->role, c.expected->role);
        EXPECT_EQ(converted->contents, c.expected->contents) << c.role;
        EXPECT_EQ(converted->toolCalls, c.expected->toolCalls) << c.role;
        EXPECT_EQ(converted->toolCallId, c.role == std::string("tool") ? c.expected->toolCallId : std::nullopt);
    }
}

TEST(MessageConversion, ReadsImagesOnlyFromTheImageFolders)
{
    StoreFixture store;
    const QString folder = store.dir().filePath(QStringLiteral("chatImages"));
    const QString outside = store.dir().filePath(QStringLiteral("secret.txt"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // An ASSERT in a lambda returns from the lambda alone, so a failed open is reported but the
    // test carries on.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(16, '\0');
    write(folder + QStringLiteral("/a.png"), png);
    write(folder + QStringLiteral("/b.gif"), QByteArray("GIF89a"));
    write(outside, QByteArray("not for the model"));
    // The link lies in the allowed folder but its target does not, so comparing the path as
    // written would let it through. The link has to be resolved first.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/link.jpeg")));

    auto message = store.context().insertNew<StoredMessage>();
    message->setRole(QStringLiteral("user"));
    message->setContent(QStringLiteral("look"));
    message->setImageURLs({
        QUrl::fromLocalFile(folder + QStringLiteral("/a.png")),
        QUrl::fromLocalFile(outside),                                   // outside the folders
        QUrl::fromLocalFile(folder + QStringLiteral("/link.jpeg")),     // leads outside
        QUrl::fromLocalFile(folder + QStringLiteral("/../secret.txt")), // climbs out
        QUrl::fromLocalFile(folder + QStringLiteral("/missing.jpeg")),  // gone
        QUrl(QStringLiteral("https://example.com/c.png")),              // not a file
        QUrl::fromLocalFile(folder + QStringLiteral("/b.gif")),
    });
    auto converted = chatMessage(*message, {folder});
    ASSERT_TRUE(converted);
    // Of the seven URLs only a.png and b.gif remain, after the text and in the order of the list.
    // The others are dropped without making the conversion fail, so a lost image does not cost the
    // user the message.
    EXPECT_EQ(converted->contents,
              (QList<MessageContent>{MessageContent::text(QStringLiteral("look")),
                                     MessageContent::image(png, QStringLiteral("image/png")),
                                     MessageContent::image(QByteArray("GIF89a"), QStringLiteral("image/gif"))}));
}

TEST_P(RecordsTest, ConversationsAreCreatedPinnedAndArchived)
{
    const QUuid id = QUuid::createUuid();
    const QUuid provider = QUuid::createUuid();
    const qint64 before = storeSecondsNow();
    auto conversation = conversations.create(id, QStringLiteral("T"), QStringLiteral("S"), QStringLiteral("m"),
                                             provider, std::nullopt, std::nullopt, 20);
    EXPECT_FALSE(conversation->hasChanges());
    EXPECT_EQ(conversation->id(), id);
    EXPECT_EQ(conversation->providerID(), provider);
    EXPECT_EQ(conversation->trackCount(), 20);
    EXPECT_GE(conversation->createdAt(), before);
    EXPECT_LE(conversation->createdAt(), conversation->updatedAt());
    // Allows one second because the clock may tick between the reading above and the creation.
    EXPECT_LE(conversation->updatedAt() - before, 1);
    // A value that the clock cannot produce now. If pinning or archiving stamped the conversation,
    // 1234 would be lost, and with it the conversation's place in the history, which is sorted by
    // updatedAt. Both calls save by themselves, and this change goes with them.
    conversation->setUpdatedAt(1234);
    conversations.setPinned(*conversation, true);
    conversations.setArchived(*conversation, true);
    EXPECT_FALSE(conversation->hasChanges());
    if (store.isFile())
        store.reopen();
    auto stored = context().fetchFirst<StoredConversation>(StoredConversation::fetchRequest());
    EXPECT_TRUE(stored->isPinned());
    EXPECT_TRUE(stored->isArchived());
    EXPECT_EQ(stored->updatedAt(), 1234);
}

TEST_P(RecordsTest, ClearingAndDeletingConversations)
{
    auto first = conversations.create(QUuid::createUuid());
    auto second = conversations.create(QUuid::createUuid());
    auto idless = conversations.create(QUuid::createUuid());
    // Its missing id equals the missing chat id of the casual messages, so a plain comparison of
    // the two would select the casual chat.
    idless->setId(std::nullopt);
    for (int i = 0; i < 3; ++i) {
        first->updateLastMessage(*storedMessage(first->id(), QStringLiteral("one")));
        storedMessage(second->id(), QStringLiteral("two"));
        storedMessage(std::nullopt, QStringLiteral("casual"));
    }
    context().save();

    conversations.clearMessages(idless.get());
    EXPECT_EQ(messagesOf(std::nullopt), 3) << "a conversation without id never clears the casual chat";
    // The stamp is reset even though there was nothing to delete. A conversation whose updatedAt
    // is 0 counts as unused, as the history test below shows by leaving out its "idle template".
    EXPECT_EQ(idless->updatedAt(), 0);

    conversations.clearMessages(first.get());
    EXPECT_EQ(messagesOf(first->id()), 0);
    EXPECT_EQ(messagesOf(second->id()), 3);
    EXPECT_EQ(messagesOf(std::nullopt), 3);
    EXPECT_EQ(first->updatedAt(), 0);
    EXPECT_FALSE(first->lastMessageId().has_value());
    EXPECT_FALSE(first->lastMessagePreview().has_value());
    EXPECT_FALSE(first->hasChanges());

    storedMessage(second->id(), QStringLiteral("later"));
    // Deletes the conversation with its four messages, three from the loop and the one just added.
    // The object can still be asked for its id afterwards, which the count below relies on.
    conversations.deleteConversation(*second);
    EXPECT_TRUE(second->isDeleted());
    EXPECT_EQ(messagesOf(second->id()), 0);
    EXPECT_EQ(context().count(StoredConversation::fetchRequest()), 2);

    // A null pointer stands for the casual chat, in contrast to a conversation without an id. With
    // these three gone no message is left in the store, so nothing was orphaned by the earlier
    // steps.
    conversations.clearMessages(nullptr);
    EXPECT_EQ(messagesOf(std::nullopt), 0);
    EXPECT_EQ(context().count(StoredMessage::fetchRequest()), 0);
}

TEST_P(RecordsTest, DeletesMessages)
{
    const QUuid chat = QUuid::createUuid();
    std::vector<std::shared_ptr<StoredMessage>> rows;
    for (int i = 0; i < 4; ++i)
        rows.push_back(storedMessage(chat, QString::number(i)));
    messages.deleteMessage(*rows[0]);
    messages.deleteMessages({rows[1], rows[2]});
    // Both ways of deleting save by themselves, so the deletions must still hold after the file is
    // opened again. Only the fourth row remains.
    EXPECT_FALSE(context().hasChanges());
    if (store.isFile())
        store.reopen();
    EXPECT_EQ(messagesOf(chat), 1);
}

// Gives the TEST_P cases their two stores. The plain TEST cases are not affected and run once.
INSTANTIATE_TEST_SUITE_P(Stores, RecordsTest, testing::Values(StoreKind::Memory, StoreKind::File), storeKindName);

namespace {
// Turns the result into labels in the order of the request, so one comparison checks both which
// rows were chosen and how they were sorted. The label is kept in the shortcut field.
QStringList labelsOf(ManagedObjectContext &context, const FetchRequest &request)
{
    QStringList out;
    for (const auto &row : context.fetch<StoredConversation>(request))
        out << row->shortcut().value_or(QString());
    return out;
}
} // namespace

TEST(StandardRequests, HistoryAndPromptTemplates)
{
    StoreFixture store;
    auto &context = store.context();
    struct Row {
        const char *label;
        qint64 updatedAt;
        bool pinned;
        bool archived;
        std::optional<QString> systemPrompt;
    };
    // The times are chosen so that the order shows which rule decided. "pinned" has a low time but
    // must come first, "idle template" has 0, and "archived template" is the newest, so it would
    // lead the lists that have to leave it out.
    const Row rows[] = {
        {"idle template", 0, false, false, QStringLiteral("Translate.")},
        {"empty prompt", 5, false, false, QStringLiteral("")},
        {"no prompt", 6, false, false, std::nullopt},
        {"old", 7, false, false, QStringLiteral("Summarize.")},
        {"pinned", 3, true, false, std::nullopt},
        {"archived template", 9, false, true, QStringLiteral("Hidden.")},
    };
    for (const Row &row : rows) {
        auto object = context.insertNew<StoredConversation>();
        object->setShortcut(QString::fromLatin1(row.label));
        object->setUpdatedAt(row.updatedAt);
        object->setPinned(row.pinned);
        object->setArchived(row.archived);
        object->setSystemPrompt(row.systemPrompt);
    }
    context.save();
    // Without arguments the history holds archived and other conversations alike, pinned first and
    // then by falling time (9, 7, 6, 5), and leaves out the one with time 0. Given true or false
    // it keeps only that side, and the second argument limits the rows.
    EXPECT_EQ(labelsOf(context, StoredConversation::historyRequest()),
              (QStringList{"pinned", "archived template", "old", "no prompt", "empty prompt"}));
    EXPECT_EQ(labelsOf(context, StoredConversation::historyRequest(true)), QStringList{"archived template"});
    EXPECT_EQ(labelsOf(context, StoredConversation::historyRequest(false, 2)), (QStringList{"pinned", "old"}));
    // Templates need a prompt that is not empty and must not be archived. Unlike the history, this
    // list includes a conversation with time 0.
    EXPECT_EQ(labelsOf(context, StoredConversation::promptTemplatesRequest()), (QStringList{"old", "idle template"}));
    EXPECT_EQ(labelsOf(context, StoredConversation::promptTemplatesRequest(1)), QStringList{"old"});
}

TEST(StandardRequests, ArchivedHistoryIsLimited)
{
    StoreFixture store;
    auto &context = store.context();
    for (int i = 1; i <= 250; ++i) {
        auto object = context.insertNew<StoredConversation>();
        object->setUpdatedAt(i);
        object->setArchived(true);
        // Pins 50, 100, 150, 200 and 250. These five come first, so 195 of the 200 rows are left
        // for the others: from 249 down to 52 there are 198 numbers, less the pinned 200, 150 and
        // 100. The last row is therefore 52.
        object->setPinned(i % 50 == 0);
    }
    context.save();
    auto rows = context.fetch<StoredConversation>(StoredConversation::historyRequest(true, 200));
    // Must stop the test on a mismatch, because the loop below indexes the first seven rows.
    ASSERT_EQ(rows.size(), 200u);
    QList<qint64> first;
    for (size_t i = 0; i < 7; ++i)
        first << rows[i]->updatedAt();
    EXPECT_EQ(first, (QList<qint64>{250, 200, 150, 100, 50, 249, 248}));
    EXPECT_EQ(rows.back()->updatedAt(), 52);
}

TEST(StandardRequests, ConfigurationListsSortByNameOrAge)
{
    StoreFixture store;
    auto &context = store.context();
    for (const char *name : {"Alpha", "Beta"}) {
        context.insertNew<StoredProvider>()->setName(QString::fromLatin1(name));
        context.insertNew<StoredMCPServer>()->setName(QString::fromLatin1(name));
    }
    // Inserted out of order, so that neither the order of insertion nor its reverse can pass for
    // newest first.
    for (qint64 created : {100, 300, 200})
        context.insertNew<StoredTeam>()->setCreatedAt(created);
    context.save();
    EXPECT_EQ(context.fetch<StoredProvider>(StoredProvider::sortedFetchRequest()).front()->name(), QStringLiteral("Beta"));
    EXPECT_EQ(context.fetch<StoredMCPServer>(StoredMCPServer::sortedFetchRequest()).front()->name(), QStringLiteral("Beta"));
    QList<qint64> teams;
    for (const auto &team : context.fetch<StoredTeam>(StoredTeam::sortedFetchRequest()))
        teams << team->createdAt();
    EXPECT_EQ(teams, (QList<qint64>{300, 200, 100}));
}
