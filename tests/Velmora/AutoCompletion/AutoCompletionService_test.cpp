/*
 * Drives AutoCompletionService against a scripted local server, fake fields and fake windows.
 * Command resolution is read from buildRequest and currentConversation, streaming from the channel
 * of streamResponse, and whole runs from what ends up in the field or in the windows' records. The
 * tests take an Environment from CompletionPeer, override the closures they need and only then
 * construct the service. That environment points at the peer, the bus and the windows and captures
 * locals, so all of these are declared before the service and destroyed after it.
 */
#include "Velmora/AutoCompletion/AutoCompletionService.h"

#include "CompletionPeer.h"
#include "FakeWindows.h"
#include "support/FakeField.h"
#include "support/Await.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Providers/ConversationModel.h"

#include <gtest/gtest.h>

#include <limits>

namespace velmora {
namespace {

class Resolution : public ::testing::Test {
protected:
    // The rows differ in what can match a command: the first has only a title, so "/daily_notes"
    // must reach "Daily Notes" by lower case and underscores, while the others carry a shortcut.
    void SetUp() override
    {
        peer.conversation(QStringLiteral("Daily Notes"));
        peer.conversation(QStringLiteral("Reviewer"), QStringLiteral("dn2"), QStringLiteral("Be terse."),
                          QStringLiteral("conversation-model"));
        // The shortcut has the form of a language code, like the "fr" of "/fr". The table expects
        // "/it" to open this conversation and send the text without a translation prompt.
        peer.conversation(QStringLiteral("Italian lessons"), QStringLiteral("it"));
        // QString() fills the optional, so this prompt is present but empty, unlike the first
        // row's, which is absent. Neither may produce a system message.
        peer.conversation(QStringLiteral("Empty prompt"), QStringLiteral("ep"), QString());
    }

    // The default model is given a name of its own, so the tests can tell a fallback to the
    // default from a model set on the conversation. The service is returned as a prvalue and built
    // directly in the caller's variable, so it needs no move constructor.
    AutoCompletionService service()
    {
        AutoCompletionService::Environment env = peer.environment(bus, nullptr);
        env.defaultModel = [] { return QStringLiteral("default-model"); };
        return AutoCompletionService(env);
    }

    test::CompletionPeer peer;
    NotificationBus bus;
};

// One row of the resolution table. An empty model means that no request may be built, and the
// messages and conversation of such a row are not looked at.
struct Resolved {
    // Null asks the loop to make the command from the last known model id.
    const char *command;
    std::optional<QString> model;
    QStringList messages; // "role:text"
    std::optional<QString> conversation;
};

// Nothing is put after the colon, so the space in "user: hi" is the prompt's own: " hi" has to
// arrive untrimmed.
QStringList texts(const QList<ChatMessage> &messages)
{
    QStringList list;
    for (const ChatMessage &m : messages)
        list << m.role + u':' + m.text();
    return list;
}

TEST_F(Resolution, CommandWordsResolveInTheirOrder)
{
    // Taken from the model list so that the test follows its order: "/gpt" must give the first id
    // starting with "gpt-". With no such id this would be an empty string, which still counts as
    // an expected request, and the row would fail.
    const QString firstGpt = [] {
        for (const ConversationModel &model : ConversationModel::allCases())
            if (model.rawValue().startsWith(QLatin1String("gpt-")))
                return model.rawValue();
        return QString();
    }();
    const QString anyModel = ConversationModel::allCases().constLast().rawValue();
    // Letter case counts for some commands and not for others: "/chat" and "/fr" resolve while
    // "/Chat" and "/FR" do not, yet "/DN2" finds the shortcut "dn2" and a model id in capitals
    // finds the model under its usual spelling.
    const std::vector<Resolved> table = {
        {"/chat", QStringLiteral("default-model"), {QStringLiteral("user: hi")}, std::nullopt},
        {"/tov", QStringLiteral("default-model"), {QStringLiteral("user: hi")}, std::nullopt},
        {"/Chat", std::nullopt, {}, std::nullopt},
        {"/fr", QStringLiteral("default-model"), {QStringLiteral("user:Please translate to français:\n\n\n hi")},
         std::nullopt},
        {"/FR", std::nullopt, {}, std::nullopt},
        {"/gpt", firstGpt, {QStringLiteral("user: hi")}, std::nullopt},
        {nullptr, anyModel, {QStringLiteral("user: hi")}, std::nullopt}, // the model id in capitals
        {"/daily_notes", QStringLiteral("default-model"), {QStringLiteral("user: hi")}, QStringLiteral("Daily Notes")},
        {"/DN2", QStringLiteral("conversation-model"), {QStringLiteral("system:Be terse."), QStringLiteral("user: hi")},
         QStringLiteral("Reviewer")},
        {"/it", QStringLiteral("default-model"), {QStringLiteral("user: hi")}, QStringLiteral("Italian lessons")},
        {"/ep", QStringLiteral("default-model"), {QStringLiteral("user: hi")}, QStringLiteral("Empty prompt")},
        {"/nothing", std::nullopt, {}, std::nullopt},
    };
    // One service handles the whole table, so a conversation remembered from one row is still
    // there when the next is resolved. "/DN2" must replace "Daily Notes", for example.
    AutoCompletionService resolver = service();
    for (const Resolved &row : table) {
        const QString command = row.command ? QString::fromUtf8(row.command) : u'/' + anyModel.toUpper();
        const auto request = resolver.buildRequest(command, QStringLiteral(" hi"));
        // A mismatch ends the test here, which keeps the reads of *row.model below from touching
        // an empty optional.
        ASSERT_EQ(request.has_value(), row.model.has_value()) << command.toStdString();
        if (!request)
            continue;
        EXPECT_EQ(request->model, *row.model) << command.toStdString();
        EXPECT_EQ(texts(request->messages), row.messages) << command.toStdString();
        // A conversation's prompt travels as the first message with the role "system", as in the
        // "/DN2" row, and not in this field.
        EXPECT_FALSE(request->systemPrompt);
        const auto current = resolver.currentConversation();
        EXPECT_EQ(current ? current->title() : std::nullopt, row.conversation) << command.toStdString();
    }
}

// The first command sets a conversation and the assertion proves it, so the later checks show a
// real reset. A command that resolves to nothing must not bring the old conversation back.
TEST_F(Resolution, ALaterPlainCommandForgetsTheConversation)
{
    AutoCompletionService resolver = service();
    ASSERT_TRUE(resolver.buildRequest(QStringLiteral("/daily_notes"), QStringLiteral(" a")));
    ASSERT_TRUE(resolver.currentConversation());
    ASSERT_TRUE(resolver.buildRequest(QStringLiteral("/chat"), QStringLiteral(" b")));
    EXPECT_FALSE(resolver.currentConversation());
    EXPECT_FALSE(resolver.buildRequest(QStringLiteral("/unknown"), QStringLiteral(" b")));
    EXPECT_FALSE(resolver.currentConversation());
}

// The channel is taken by value so that the coroutine frame owns it while suspended. The loop ends
// when next() gives an empty optional, and an empty list means that the stream closed without a
// chunk.
QCoro::Task<QStringList> drain(EventChannel<StreamChunk> chunks)
{
    QStringList texts;
    while (std::optional<StreamChunk> chunk = co_await chunks.next())
        texts << chunk->completed.toString();
    co_return texts;
}

TEST_F(Resolution, TheStreamVariantEndsNormallyWithAFailureAsItsLastReply)
{
    AutoCompletionService resolver = service();
    // Comparing the whole list shows that the failure is the only reply and that the channel
    // closes after it, since drain would otherwise not return.
    EXPECT_EQ(test::await(drain(resolver.streamResponse(QStringLiteral("/nothing"), QStringLiteral(" hi")))),
              QStringList{QStringLiteral("No service found")});
    peer.replyWith({test::delta("4"), "[DONE]"});
    // Uses the peer's environment as it is, because its default "test-model" is the model the
    // peer's provider lists. The fixture's "default-model" is not listed there.
    auto env = peer.environment(bus, nullptr);
    AutoCompletionService answering(env);
    EXPECT_EQ(test::await(drain(answering.streamResponse(QStringLiteral("/chat"), QStringLiteral(" 2+2")))).constLast(),
              QStringLiteral("4"));
}

TEST(AutoCompletionService, ErrorsWrittenIntoAFieldAreOneShortLine)
{
    // Line break and tab each become a space, while the escape and bell characters disappear. What
    // followed the escape, "[31m", is ordinary text and stays.
    EXPECT_EQ(AutoCompletionService::insertableError(QStringLiteral("Unexpected http code 401\n\x1b[31mbad\tkey\x07")),
              QStringLiteral("Unexpected http code 401 [31mbad key"));
    const QString longText = QString(500, u'x');
    const QString cut = AutoCompletionService::insertableError(longText);
    // The limit includes the ellipsis, so at most 159 of the 500 characters are kept.
    EXPECT_LE(cut.size(), 160);
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)));
}

TEST(AutoCompletionService, TheLoadingWindowSitsAfterTheCommandInsideTheScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(120, 30);
    // The left side is 8 past the caret's right edge: 400 + 6 + 8 = 414. The window is centred on
    // the caret's height: QRect's integer centre is (300 + 317) / 2 = 308, and 308 - 15 = 293.
    EXPECT_EQ(AutoCompletionService::loadingWindowPosition(QRect(400, 300, 6, 18), size, screen), QPoint(414, 293));
    // Near the right edge it moves left by its own width only.
    EXPECT_EQ(AutoCompletionService::loadingWindowPosition(QRect(1900, 300, 6, 18), size, screen), QPoint(1800, 293));
    // At the very top it stays on the screen.
    EXPECT_EQ(AutoCompletionService::loadingWindowPosition(QRect(400, 0, 6, 10), size, screen), QPoint(414, 0));
}

// An answer streamed into a field that behaves one way: where it ends, and
// by which roads.
struct Streamed {
    const char *name;
    test::FakeField::Behaviour field;
    // The last road the field recorded, whether or not the text landed by it.
    WriteRoad lastRoad;
    bool written; // else shown at the caret with Copy
};

class StreamedAnswer : public ::testing::TestWithParam<Streamed> {};

TEST_P(StreamedAnswer, LandsOnceInTheFieldOrIsShownWithCopy)
{
    const Streamed &c = GetParam();
    test::CompletionPeer peer;
    NotificationBus bus;
    test::FakeWindows windows;
    auto field = std::make_shared<test::FakeField>(c.field);
    // "/chat hi" and its line break take 9 characters, so position 9 is the start of the second
    // line. The answer must go in front of "the rest", not at the end of the field.
    field->content = QStringLiteral("/chat hi\nthe rest");
    field->setSelection({9, 0});
    AutoCompletionService::Environment env = peer.environment(bus, &windows);
    // The element is ignored, which is why a default AccessibleElement is enough for
    // runCompletion. The test shares ownership of the field and can inspect it afterwards.
    env.fieldFor = [field](const AccessibleElement &) { return field; };
    AutoCompletionService service(env);
    // The reply is written as its chunks give it, trimmed at both ends: the
    // first token's space and the last line break stay out of the field, the
    // spaces between pieces do not.
    peer.replyWith({test::delta(" Hello"), test::delta(" there"), test::delta(", friend.\n"), test::delta(nullptr, "stop"),
                    "[DONE]"},
                   30);
    test::await(service.runCompletion(AccessibleElement(), 9,
                                      {QStringLiteral("test-model"), std::nullopt, {ChatMessage::user(QStringLiteral("hi"))}}));

    // back() on an empty list is undefined, so the test stops here if no road was tried.
    ASSERT_FALSE(field->roads.empty());
    EXPECT_EQ(field->roads.back(), c.lastRoad);
    if (c.written) {
        // The whole content is compared, so an answer written twice, by one road and again by the
        // next, fails too. The reply's own line break is dropped, which puts "the rest" directly
        // after "friend.".
        EXPECT_EQ(field->content, QStringLiteral("/chat hi\nHello there, friend.the rest"));
        EXPECT_TRUE(windows.unwritten.empty());
        // Pasting may borrow the clipboard, but the user's content has to be back once the run is
        // over.
        EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    } else {
        EXPECT_EQ(field->content, QStringLiteral("/chat hi\nthe rest"));
        ASSERT_EQ(windows.unwritten.size(), 1u);
        EXPECT_EQ(windows.unwritten[0].second, QStringLiteral("Hello there, friend."));
        EXPECT_EQ(windows.unwrittenOutcomes[0], WriteOutcome::notLanded);
        // Shown with Copy: the user's clipboard stays.
        EXPECT_EQ(field->clipboardNow, field->usersClipboard);
    }
}

// Each case switches off some abilities of a field that otherwise takes everything, and so shows
// the order of the roads: accessibility, then paste, then typing. An insert that reports success
// but changes nothing moves on to paste, so the report alone does not count. Where keys do not
// reach the field, accessibility stays the last road and neither paste nor typing is recorded
// after it.
INSTANTIATE_TEST_SUITE_P(
    Fields, StreamedAnswer,
    ::testing::Values(Streamed{"InsertLands", {}, WriteRoad::accessibility, true},
                      Streamed{"InsertReportsSuccessAndChangesNothing", {.insertLands = false}, WriteRoad::paste, true},
                      Streamed{"NoEditableText", {.offersEditableText = false}, WriteRoad::paste, true},
                      Streamed{"PasteNotTaken", {.insertLands = false, .pasteTaken = false}, WriteRoad::typing, true},
                      Streamed{"NoRoadLands", {.insertLands = false, .pasteLands = false, .typingLands = false},
                               WriteRoad::typing, false},
                      Streamed{"KeysGoElsewhere", {.insertLands = false, .keysReach = false}, WriteRoad::accessibility,
                               false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(InlineTrigger, WhereNoFieldCanBeReadAWindowSaysWhy)
{
    test::CompletionPeer peer;
    NotificationBus bus;
    test::FakeWindows windows;
    AutoCompletionService::Environment env = peer.environment(bus, &windows);
    env.focusArea = [] { return std::optional<QRect>(QRect(100, 100, 600, 400)); };
    AutoCompletionService service(env);
    // No application on the bus here: nothing can be read.
    service.handleLegacyTrigger();
    // Checked without turning the event loop, so the notice has to be shown before
    // handleLegacyTrigger returns.
    ASSERT_EQ(windows.notices.size(), 1u);
    EXPECT_EQ(windows.notices[0], QRect(100, 100, 600, 400));
    EXPECT_TRUE(windows.loading.empty());
    EXPECT_EQ(peer.server.requests().size(), 0);
}

// A field of an application started a moment ago shares its text before it
// tells where its caret is (no caret, or -1): the trigger asks again for a
// moment, and the answer lands once the caret can be read; a field that never
// tells it gets a window that says so, and nothing is asked or written.
TEST(InlineTrigger, AFieldThatTellsItsCaretLateIsAnsweredOrSaidToBe)
{
    struct Case {
        const char *name;
        // How many reads give the text without a usable caret. With 3 the fourth read tells it,
        // and the largest int stands for never.
        int readsWithoutCaret;
        bool answered;
        int leavesAfter = std::numeric_limits<int>::max(); // reads before the field can be read no more
    };
    for (const Case &c : {Case{"the caret told on the fourth read", 3, true},
                          Case{"the caret never told", std::numeric_limits<int>::max(), false},
                          Case{"the field unreadable while waited for", std::numeric_limits<int>::max(), false, 2}}) {
        SCOPED_TRACE(c.name);
        test::CompletionPeer peer;
        NotificationBus bus;
        test::FakeWindows windows;
        auto field = std::make_shared<test::FakeField>();
        field->content = QStringLiteral("/chat hi\n");
        field->setSelection({9, 0});
        AutoCompletionService::Environment env = peer.environment(bus, &windows);
        env.fieldFor = [field](const AccessibleElement &) { return field; };
        env.focusArea = [] { return std::optional<QRect>(QRect(100, 100, 600, 400)); };
        int reads = 0;
        // Called again for each attempt and counts its calls, so the answer depends on how often
        // the service asks. The field's departure is tested first and wins over the caret: with
        // leavesAfter 2, the third read gives nothing.
        env.focusedText = [&]() -> std::optional<FocusedText> {
            ++reads;
            if (reads > c.leavesAfter)
                return std::nullopt;
            // With readsWithoutCaret 3, read 1 has no caret, read 2 has -1, read 3 has none again
            // and read 4 gives the real selection.
            if (reads > c.readsWithoutCaret)
                return FocusedText{field->content, AccessibleElement(), field->selection()};
            // No caret, then one at -1, as the bus reports them.
            return FocusedText{field->content, AccessibleElement(),
                               reads % 2 ? std::nullopt : std::optional<TextRange>(TextRange{-1, 0})};
        };
        AutoCompletionService service(env);
        peer.replyWith({test::delta("4"), test::delta(nullptr, "stop"), "[DONE]"});
        bool finished = false;
        // Connected before the trigger so that the end of a run cannot be missed.
        QObject::connect(&service, &AutoCompletionService::runFinished, [&] { finished = true; });
        service.handleLegacyTrigger();
        // This case leaves the loop body early, because the last check below expects no unreadable
        // notice and here exactly one is right.
        if (c.leavesAfter < std::numeric_limits<int>::max()) {
            // What can no longer be read is said as such, once.
            ASSERT_TRUE(test::spinUntil([&] { return !windows.notices.empty(); }));
            EXPECT_EQ(windows.notices.size(), 1u);
            EXPECT_TRUE(windows.caretNotices.empty());
            EXPECT_EQ(peer.server.requests().size(), 0);
            continue;
        }
        if (c.answered) {
            ASSERT_TRUE(test::spinUntil([&] { return finished; }));
            EXPECT_EQ(field->content, QStringLiteral("/chat hi\n4"));
            // The command word is removed and the rest up to the caret is sent as it stands, with
            // its leading space and line break.
            EXPECT_EQ(peer.sent(0), QStringList{QStringLiteral("user: hi\n")});
            EXPECT_TRUE(windows.caretNotices.empty());
        } else {
            ASSERT_TRUE(test::spinUntil([&] { return !windows.caretNotices.empty(); }));
            EXPECT_EQ(windows.caretNotices, std::vector<QRect>{QRect(100, 100, 600, 400)});
            // Waits on after the first notice, so that a second notice or a late request would
            // have time to show up in the checks that follow.
            test::spinFor(std::chrono::milliseconds(100));
            EXPECT_EQ(windows.caretNotices.size(), 1u) << "said once";
            EXPECT_EQ(field->content, QStringLiteral("/chat hi\n"));
            EXPECT_EQ(peer.server.requests().size(), 0);
            // The fake windows keep a record of each loading window even after it closes, so an
            // empty list means that none was opened.
            EXPECT_TRUE(windows.loading.empty());
        }
        EXPECT_TRUE(windows.notices.empty()) << "the application does share its text";
    }
}

} // namespace
} // namespace velmora
