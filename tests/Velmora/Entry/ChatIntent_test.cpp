#include "Foundation/Json.h"
#include "LLMClients/AppError.h"
#include "Velmora/Entry/ChatIntent.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Providers/DataSharingConsent.h"
#include "Velmora/Providers/LLMProviderSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "support/Await.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QTimeZone>
#include <QTimer>

using namespace velmora;
using velmora::test::await;
using velmora::test::HttpScript;
using velmora::test::ScriptedHttpServer;

namespace {

// A null content leaves the delta object empty, as in the closing chunk of a stream, and a null
// finish leaves the reason out. An empty string would still be written as content.
QByteArray delta(const char *content, const char *finish = nullptr)
{
    Json chunk{{"id", "c1"}, {"object", "chat.completion.chunk"}, {"created", 1}, {"model", "test-model"}};
    Json choice{{"index", 0}, {"delta", Json::object()}};
    if (content)
        choice["delta"]["content"] = content;
    if (finish)
        choice["finish_reason"] = finish;
    chunk["choices"] = Json::array({choice});
    return json::dump(chunk);
}

// The store lies in the temporary folder, so the folder is declared first and outlives it. The
// clock and the consent are plain members that the intent reads through its environment, which
// lets a test change them before a run.
class ChatIntentTest : public ::testing::Test {
protected:
    test::TempDir dir;
    ScriptedHttpServer server;
    SettingsStore suite{dir.filePath(QStringLiteral("shared.sqlite"))};
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    bool consented = true;

    ChatIntent intent()
    {
        const QString base = server.url("/v1").toString();
        auto settings = LLMProviderSettings::compatible(
            LLMVendor::openaiCompatible,
            OpenAICompatibleSettings(QStringLiteral("Local"), LLMVendor::openaiCompatible, base,
                                     QStringLiteral("Authorization"), QStringLiteral("sk-local"),
                                     QStringList{QStringLiteral("test-model")}));
        QList<LLMProvider> providers{LLMProvider{QUuid::createUuid(), settings}};
        // The providers are copied into their function because the local list is gone when it is
        // called. The other functions reach back into the fixture, so an intent must not outlive
        // the test.
        return ChatIntent(ChatIntent::Environment{
            [] { return QStringLiteral("test-model"); },
            [providers] { return LLMRouter(providers); },
            [this]() -> SettingsStore & { return suite; },
            [this] { return now; },
            [this] { return consented; },
        });
    }

    void replyWith(QList<QByteArray> events) { server.enqueue(HttpScript::sse(events)); }

    // Flattens the messages of one request into "role:content", so that a single comparison covers
    // roles, texts and order. Content that is not a plain string shows up as "[parts]".
    QList<QString> sentRoles(int request)
    {
        QList<QString> roles;
        const Json body = json::parse(server.requests().at(request).body);
        for (const auto &m : body["messages"])
            roles << QString::fromStdString(m["role"].get<std::string>() + ":" +
                                            (m["content"].is_string() ? m["content"].get<std::string>() : "[parts]"));
        return roles;
    }
};

} // namespace

TEST_F(ChatIntentTest, StreamsTheReplyAndRemembersTheExchange)
{
    replyWith({delta("Hel"), delta("lo!"), delta(nullptr, "stop"), "[DONE]"});
    QStringList pieces;
    auto chat = intent();
    // The pieces arrive as string views, so each is copied before it is kept. They are compared
    // joined, which leaves open how the text is divided between the calls.
    const QString reply = await(chat.perform(QStringLiteral("hi"), std::nullopt, [&](QStringView p) { pieces << p.toString(); }));
    EXPECT_EQ(reply, QStringLiteral("Hello!"));
    EXPECT_EQ(pieces.join(QString()), QStringLiteral("Hello!"));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests().at(0).header("Authorization"), QByteArray("Bearer sk-local"));
    EXPECT_EQ(sentRoles(0), (QList<QString>{"user:hi"}));

    const auto history = ChatIntent::decodeHistory(*suite.dataValue(ChatIntent::historyKey(std::nullopt)));
    ASSERT_EQ(history.size(), 2);
    // The question is stored with the time of the fixed clock, and the comparison includes it, so
    // the date has to survive being encoded and decoded.
    EXPECT_EQ(history[0], (StorageMessage{now, "user", "hi"}));
    EXPECT_EQ(history[1].role, QStringLiteral("assistant"));
    EXPECT_EQ(history[1].content, QStringLiteral("Hello!"));
}

// The command line reads its reply on its own thread, every other caller (the
// bus, the window) through its event loop, which keeps running meanwhile; the
// pieces and the reply are the same on both roads, white space held back or
// dropped alike.
TEST_F(ChatIntentTest, ReadsTheSameReplyOnTheThreadAndThroughTheLoopWhichKeepsRunning)
{
    for (const bool here : {false, true}) {
        SCOPED_TRACE(here ? "read on the thread" : "through the event loop");
        server.enqueue(HttpScript::sse({delta(" Hel"), delta("lo "), delta(" there! "), delta(nullptr, "stop"), "[DONE]"},
                                       150));
        QStringList pieces;
        int ticksWhileStreaming = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ticksWhileStreaming += pieces.isEmpty() ? 0 : 1; });
        ticker.start(5);
        auto chat = intent();
        chat.setReadsReplyHere(here);
        const QString reply =
            await(chat.perform(QStringLiteral("hi"), std::nullopt, [&](QStringView p) { pieces << p.toString(); }));
        ticker.stop();
        EXPECT_EQ(reply, QStringLiteral("Hello  there!"));
        EXPECT_EQ(pieces, QStringList({"Hel", "lo", "  there!"}));
        if (!here) {
            EXPECT_GT(ticksWhileStreaming, 0) << "the caller's events wait for the whole reply";
        }
    }
}

TEST_F(ChatIntentTest, HistoryWindowAndRoles)
{
    const QString key = ChatIntent::historyKey(QStringLiteral("Be brief"));
    // The window is 600 seconds with the limit left out: a message 600 seconds old is dropped and
    // one 599 seconds old is kept. A date ahead of the clock counts as recent. The role "narrator"
    // is unknown and must not reach the model.
    suite.setValue(key, ChatIntent::encodeHistory({
                            {now.addSecs(-600), "user", "too old"},
                            {now.addSecs(-599), "user", "kept question"},
                            {now.addSecs(-599), "assistant", "kept answer"},
                            {now.addSecs(-10), "system", "sent once"},
                            {now.addSecs(-10), "narrator", "never sent"},
                            {now.addSecs(30), "user", "from the future"},
                        }));
    replyWith({delta("ok", "stop"), "[DONE]"});
    auto chat = intent();
    EXPECT_EQ(await(chat.perform(std::nullopt, QStringLiteral("Be brief"))), QStringLiteral("ok"));
    // The prompt comes first, then the history in its stored order, then the question, which is
    // "Hello" when no text was given.
    EXPECT_EQ(sentRoles(0), (QList<QString>{"system:Be brief", "user:kept question", "assistant:kept answer",
                                            "system:sent once", "user:from the future", "user:Hello"}));
    QStringList saved;
    for (const auto &m : ChatIntent::decodeHistory(*suite.dataValue(key)))
        saved << m.role + ":" + m.content;
    // What is saved is narrower than what was sent: the system message from the history went out
    // once and is not written back, and neither is the prompt. The expired and the unknown entries
    // disappear from the store as well.
    EXPECT_EQ(saved, (QStringList{"user:kept question", "assistant:kept answer", "user:from the future",
                                  "user:Hello", "assistant:ok"}));
}

TEST_F(ChatIntentTest, PromptsHaveTheirOwnHistories)
{
    EXPECT_EQ(ChatIntent::historyKey(std::nullopt), ChatIntent::historyKey(QString()));
    EXPECT_NE(ChatIntent::historyKey(std::nullopt), ChatIntent::historyKey(QStringLiteral("  \n")));
    // The key is compared in full, because saved histories are looked up by it. Another format or
    // digest would leave the earlier ones unfound.
    EXPECT_EQ(ChatIntent::historyKey(QString()),
              QStringLiteral("messages:SHA256 digest: e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    // A blank prompt sends no system message.
    replyWith({delta("x", "stop"), "[DONE]"});
    auto chat = intent();
    await(chat.perform(QStringLiteral("q"), QStringLiteral("  \n")));
    EXPECT_EQ(sentRoles(0), (QList<QString>{"user:q"}));
}

TEST_F(ChatIntentTest, FailureKeepsTheQuestionAndReportsTheError)
{
    server.enqueue(HttpScript::json(401, R"({"error":{"message":"Invalid API key","type":"auth","code":"invalid_api_key"}})"));
    auto chat = intent();
    try {
        await(chat.perform(QStringLiteral("hi"), std::nullopt));
        FAIL() << "expected a failure";
    } catch (const ChatIntentError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error invalid_api_key: Invalid API key")) << "one \"Error\", not two";
    }
    // A failed request still leaves the question in the store, but no assistant entry beside it.
    const auto history = ChatIntent::decodeHistory(*suite.dataValue(ChatIntent::historyKey(std::nullopt)));
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].content, QStringLiteral("hi"));

    // The next run within the window asks again with that question as context.
    replyWith({delta("ok", "stop"), "[DONE]"});
    await(chat.perform(QStringLiteral("again"), std::nullopt));
    EXPECT_EQ(sentRoles(1), (QList<QString>{"user:hi", "user:again"}));
}

TEST_F(ChatIntentTest, NothingIsSentOrStoredWithoutTheDataSharingConsent)
{
    // The switch must be off before the run. The refusal comes before the question is stored,
    // unlike the failed request above, which keeps it.
    consented = false;
    auto chat = intent();
    try {
        await(chat.perform(QStringLiteral("hi"), std::nullopt));
        FAIL() << "sent without consent";
    } catch (const ConsentRequiredError &e) {
        EXPECT_EQ(e.consent(), (DataSharingConsent{QStringLiteral("OpenAI Compatible"), false}));
        EXPECT_TRUE(e.message().contains(QStringLiteral("OpenAI Compatible"))) << e.message().toStdString();
    }
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(suite.dataValue(ChatIntent::historyKey(std::nullopt)).has_value());
}

// A reply that is no event stream, or one cut off before its end, is an error;
// what came of a cut-off reply was shown, and no empty answer becomes context.
TEST_F(ChatIntentTest, BrokenRepliesFailAndStoreNoAnswer)
{
    struct Case {
        const char *name;
        HttpScript script;
        QString shown;
        QString error;
    };
    // The first reply has status 200, so the content type alone must give it away. The second ends
    // its body properly but sends neither a finish reason nor [DONE], so the missing end has to be
    // noticed in the events.
    const Case cases[] = {
        {"an HTML page at 200", HttpScript().head(200, {{"Content-Type", "text/html"}}).body("<html><body>Welcome</body></html>"),
         QString(), QStringLiteral("not an event stream (content type text/html)")},
        {"cut off", HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, test::BodyFraming::Chunked)
                        .body("data: " + delta("Half an ans") + "\n\n"),
         QStringLiteral("Half an ans"), QStringLiteral("closed before the reply was complete")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same store, and a failure keeps its question. Without this removal
        // the second case would find two entries where one is expected.
        suite.remove(ChatIntent::historyKey(std::nullopt));
        server.enqueue(c.script);
        QString shown;
        auto chat = intent();
        try {
            await(chat.perform(QStringLiteral("hi"), std::nullopt, [&](QStringView p) { shown += p; }));
            ADD_FAILURE() << "reported as success";
        } catch (const ChatIntentError &e) {
            EXPECT_TRUE(e.message().contains(c.error)) << e.message().toStdString();
        }
        // The piece "Half an ans" was passed on before the break and stays shown, yet the history
        // below holds nothing but the question.
        EXPECT_EQ(shown, c.shown);
        const auto history = ChatIntent::decodeHistory(*suite.dataValue(ChatIntent::historyKey(std::nullopt)));
        ASSERT_EQ(history.size(), 1);
        EXPECT_EQ(history[0].role, QStringLiteral("user"));
    }
}

// A question with nothing in it is no question: it is refused before the
// router, the consent or the history are consulted. No text at all still
// asks "Hello".
TEST_F(ChatIntentTest, AnEmptyQuestionIsRefusedAndNothingIsSent)
{
    // With the consent refused, a run that looked at it first would report the missing consent and
    // not the empty question, so the message checked below also proves the order.
    consented = false;
    // A null string passed here is still a given text, only an empty one, and is refused. It
    // differs from passing no text, for which "Hello" is asked.
    for (const QString &text : {QString(), QStringLiteral(" \n\t ")}) {
        auto chat = intent();
        try {
            await(chat.perform(text, std::nullopt));
            ADD_FAILURE() << "an empty question was asked";
        } catch (const ChatIntentError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Error: The question is empty: there is nothing to ask."));
        }
    }
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_FALSE(suite.dataValue(ChatIntent::historyKey(std::nullopt)).has_value());
}

TEST(ChatIntentErrorText, SaysErrorOnce)
{
    // A message that already begins with "Error" is left as it is, and another gets "Error: " put
    // in front.
    EXPECT_EQ(ChatIntentError(QStringLiteral("Error 500: overloaded")).message(), QStringLiteral("Error 500: overloaded"));
    EXPECT_EQ(ChatIntentError(QStringLiteral("Unexpected http code 502")).message(),
              QStringLiteral("Error: Unexpected http code 502"));
}

TEST_F(ChatIntentTest, NobodyServingTheModelIsNoServiceFound)
{
    // This environment has no provider at all, so the lookup of the model fails. It happens before
    // the question is stored, which is why no history is left.
    ChatIntent chat(ChatIntent::Environment{
        [] { return QStringLiteral("unknown-model"); },
        [] { return LLMRouter({}); },
        [this]() -> SettingsStore & { return suite; },
        [this] { return now; },
        [this] { return consented; },
    });
    EXPECT_THROW(await(chat.perform(QStringLiteral("hi"), std::nullopt)), AppError);
    EXPECT_FALSE(suite.dataValue(ChatIntent::historyKey(std::nullopt)).has_value());
}

TEST(ChatIntentHistory, UnreadableDataIsNoHistory)
{
    // Covers empty data, an object where a list is expected, an entry whose date is text instead
    // of a number, and text that is not JSON. Each gives an empty history instead of an exception,
    // so a damaged value in the store cannot keep a question from being asked.
    for (const char *data : {"", "{}", "[{\"date\":\"x\",\"role\":\"user\",\"content\":\"a\"}]", "not json"})
        EXPECT_TRUE(ChatIntent::decodeHistory(QByteArray(data)).isEmpty()) << data;
    // Dates are seconds since 2001-01-01 UTC.
    const auto one = ChatIntent::decodeHistory(R"([{"date":0,"role":"user","content":"a"}])");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].date, QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()));
}
