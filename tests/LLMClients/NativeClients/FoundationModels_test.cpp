// The on-device model's chat client over a scripted model: availability and
// prompt failures, the session the conversation makes, snapshots to deltas and
// tool calls handed back to the application.
#include "LLMClients/NativeClients/FoundationModelsClient.h"
#include "LLMClients/NativeClients/NativeClientTestSupport.h"

#include "support/Await.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace velmora;
using namespace velmora::test;

namespace {

using Model = OnDeviceLanguageModel;
using Entry = Model::Entry;

// Plays the on-device model for the client. It saves what the client passed in, then replays the
// scripted snapshots and ending, so a test sets the fields before a run and reads session, prompt
// and options after it.
class ScriptedModel final : public OnDeviceLanguageModel {
public:
    // Changed between runs on one client, so the tests need the client to ask for it at call time,
    // not once at construction.
    Availability availableAs = Availability::available;
    // Each entry is the whole reply so far, not the next piece.
    QStringList snapshots;
    // When set, the stream ends by failing with this value after any snapshots; when empty, it
    // finishes normally.
    std::optional<ToolCallsIntercepted> calls;
    // Overwritten by each call, so a test sees the arguments of the latest one.
    Session session;
    QString prompt;
    Options options;

    Availability availability() const override { return availableAs; }
    QCoro::Task<EventChannel<QString>> streamResponse(Session s, QString p, Options o) override
    {
        session = std::move(s);
        prompt = std::move(p);
        options = o;
        // Everything is put into the channel before the caller gets it, so this relies on the
        // channel keeping events until they are read.
        auto [channel, producer] = EventChannel<QString>::create();
        // Yields a copy of each entry, which leaves the script intact for a further run.
        for (const QString &snapshot : snapshots)
            producer.yield(QString(snapshot));
        // Tool calls travel as an exception rather than as a value. Exactly one of fail and finish
        // closes the stream.
        if (calls)
            producer.fail(std::make_exception_ptr(*calls));
        else
            producer.finish();
        // A structured binding is not moved implicitly on return, so the move has to be spelled
        // out.
        co_return std::move(channel);
    }
};

// The fixed text beside the calls makes one message produce two transcript entries, a response and
// then the tool calls.
ChatMessage assistantWithCalls(QList<ToolCall> calls)
{
    return ChatMessage(ChatMessage::Role::assistant, QStringLiteral("Let me look."), std::nullopt, std::move(calls));
}

// A null name leaves the function name unset, and the arguments stay raw text, so broken calls can
// be built too.
ToolCall call(const char *id, const char *name, const char *arguments)
{
    ToolCall c;
    c.id = QString::fromUtf8(id);
    c.function.name = name ? std::optional(QString::fromUtf8(name)) : std::nullopt;
    c.function.arguments = QString::fromUtf8(arguments);
    return c;
}

} // namespace

TEST(FoundationModelsClient, UnavailableAndEmptyRequestsFailFirst)
{
    // The test keeps its own pointer to the model so that it can rescript it while the client is
    // using it.
    auto model = std::make_shared<ScriptedModel>();
    FoundationModelsClient client(model);
    const struct {
        Model::Availability availability;
        const char *message;
    } reasons[] = {{Model::Availability::deviceNotEligible, "Device Not Eligible"},
                   {Model::Availability::notEnabled, "Apple Intelligence Not Enabled"},
                   {Model::Availability::modelNotReady, "Model Not Ready"},
                   {Model::Availability::unavailable, "Model Not available"}};
    for (const auto &r : reasons) {
        model->availableAs = r.availability;
        // The message list is empty, which would fail with 400 on its own; getting 503 proves that
        // availability is checked first.
        const Outcome got = await(runEvents(client, ChatCompletionsRequest(FoundationModelsClient::modelID(), {}, false, 1.0)));
        EXPECT_TRUE(got.failedAtCall);
        EXPECT_EQ(got.error, QStringLiteral("Unexpected http code 503\n") + QString::fromUtf8(r.message)) << "before the prompt check";
    }
    model->availableAs = Model::Availability::available;
    // A system message passes the availability check but does not count as a prompt.
    const Outcome systemOnly = await(runEvents(
        client, ChatCompletionsRequest(FoundationModelsClient::modelID(), {ChatMessage::system(QStringLiteral("S"))}, false, 1.0)));
    EXPECT_EQ(systemOnly.error, QStringLiteral("Unexpected http code 400\nNo user message provided"));

    FoundationModelsClient onThisMachine;
    EXPECT_TRUE(await(runEvents(onThisMachine, ChatCompletionsRequest(FoundationModelsClient::modelID(),
                                                                      {ChatMessage::user(QStringLiteral("hi"))}, false, 1.0)))
                    .failedAtCall)
        << "this platform has no on-device model";
    // The model name must match exactly, including case.
    EXPECT_TRUE(client.supportsModel(QStringLiteral("apple-foundation-model")));
    EXPECT_FALSE(client.supportsModel(QStringLiteral("Apple-foundation-model")));
    EXPECT_EQ(await(client.fetchModels()), QStringList{QStringLiteral("apple-foundation-model")});
}

TEST(FoundationModelsClient, SnapshotsBecomeDeltasAndToolCallsGoBack)
{
    auto model = std::make_shared<ScriptedModel>();
    FoundationModelsClient client(model);
    // Traced as deltas: "Hel" gives "Hel", "Hello" adds "lo", and the repeated "Hello" adds
    // nothing, so no third text event appears.
    model->snapshots = {QStringLiteral("Hel"), QStringLiteral("Hello"), QStringLiteral("Hello")};
    ChatCompletionsRequest request(FoundationModelsClient::modelID(), {ChatMessage::user(QStringLiteral("hi"))}, false, 0.3, 50);
    EXPECT_EQ(await(runEvents(client, request)).events, (QStringList{"textStart 0", "text 0 Hel", "text 0 lo", "done stop"}));
    EXPECT_EQ(model->session, Model::Session{}) << "one message, no tools: no transcript";
    EXPECT_EQ(model->prompt, "hi");
    EXPECT_EQ(model->options, (Model::Options{0.3, 50}));

    // With no snapshots, whatever events come out are due to the intercepted calls alone.
    model->snapshots = {};
    model->calls = Model::ToolCallsIntercepted{};
    model->calls->calls = {{QStringLiteral("get_time"), QStringLiteral(R"({"tz":"UTC"})")}, {QStringLiteral("get_weather"), QStringLiteral("{}")}};
    const Outcome calls = await(runEvents(client, request));
    // Asserts instead of expecting, because the indexes 1 and 3 used below need a list of this
    // size.
    ASSERT_EQ(calls.events.size(), 6) << calls.events.join(u'|').toStdString();
    // Eight hex digits, a dash and 27 more characters make the 36 of a UUID. Lower-case digits
    // would not match.
    const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F-]{27}"));
    // Must run on the unmasked events. Ids of another form would capture nothing on both sides and
    // fail here as well.
    EXPECT_NE(uuid.match(calls.events[1]).captured(), uuid.match(calls.events[3]).captured()) << "each call its own fresh id";
    // Works on a copy since replaceInStrings edits its list in place. The text block is opened
    // even though no text came, and calls are numbered from 100.
    EXPECT_EQ(QStringList(calls.events).replaceInStrings(uuid, QStringLiteral("ID")),
              (QStringList{"textStart 0", "toolStart 100 ID get_time", R"(toolEnd 100 {"tz":"UTC"})", "toolStart 101 ID get_weather",
                           "toolEnd 101 {}", "done tool_calls"}));
}

TEST(FoundationModelsClient, TheConversationBecomesATranscript)
{
    int next = 0;
    // Countable ids make the transcript predictable and also pin the order in which entries ask
    // for one.
    const auto newId = [&next] { return QStringLiteral("id%1").arg(++next); };
    // The calls cover three cases: c1 is sound, c2 has arguments that do not parse and is kept
    // with "{}", and c3 has no name and is dropped. The result for "zz" answers no call, so its
    // tool name becomes "unknown".
    ChatCompletionsRequest request(
        FoundationModelsClient::modelID(),
        {ChatMessage::system(QStringLiteral("A")), ChatMessage::user(QStringLiteral("What time is it?")),
         assistantWithCalls({call("c1", "get_time", R"({"tz":"UTC"})"), call("c2", "broken", "not json"), call("c3", nullptr, "{}")}),
         ChatMessage(ChatMessage::Role::tool, QStringLiteral("12:00"), std::nullopt, std::nullopt, QStringLiteral("c1")),
         ChatMessage(ChatMessage::Role::tool, QStringLiteral("?"), std::nullopt, std::nullopt, QStringLiteral("zz")),
         ChatMessage::system(QStringLiteral("B")),
         ChatMessage(ChatMessage::Role::tool, QStringLiteral("last result"), std::nullopt, std::nullopt, QStringLiteral("c2"))},
        false, 1.0);
    ChatCompletionsRequest::Tool tool;
    tool.function = ChatCompletionsRequest::Tool::Function(QStringLiteral("get_time"), QStringLiteral("Time"), QStringLiteral(R"({"type":"object"})"));
    request.tools = QList<ChatCompletionsRequest::Tool>{tool};
    const Model::Session session = FoundationModelsClient::makeSession(request, newId);
    // Both system messages merge into the leading instructions entry, although "B" comes late in
    // the conversation. Four entries draw generated ids, while tool outputs reuse the id of the
    // call they answer; c1 is also how the first output finds the name get_time.
    const QList<Entry> expected{
        {Entry::Kind::instructions, QStringLiteral("id1"), QStringLiteral("A\nB"), {}, {}},
        {Entry::Kind::prompt, QStringLiteral("id2"), QStringLiteral("What time is it?"), {}, {}},
        {Entry::Kind::response, QStringLiteral("id3"), QStringLiteral("Let me look."), {}, {}},
        {Entry::Kind::toolCalls, QStringLiteral("id4"), {}, {},
         {{QStringLiteral("c1"), QStringLiteral("get_time"), QStringLiteral(R"({"tz":"UTC"})")},
          {QStringLiteral("c2"), QStringLiteral("broken"), QStringLiteral("{}")}}},
        {Entry::Kind::toolOutput, QStringLiteral("c1"), QStringLiteral("12:00"), QStringLiteral("get_time"), {}},
        {Entry::Kind::toolOutput, QStringLiteral("zz"), QStringLiteral("?"), QStringLiteral("unknown"), {}},
    };
    EXPECT_EQ(session.transcript, expected) << "the last tool result is the prompt, not history";
    EXPECT_EQ(session.tools, (QList<Model::Tool>{{QStringLiteral("get_time"), QStringLiteral("Time"), QStringLiteral(R"({"type":"object"})")}}));
}
