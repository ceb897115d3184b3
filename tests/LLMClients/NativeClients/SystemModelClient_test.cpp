// The on-device model's chat client over a scripted model: availability and
// prompt failures, the session the conversation makes, snapshots to deltas and
// tool calls handed back to the application.
#include "LLMClients/NativeClients/NativeClientTestSupport.h"
#include "LLMClients/NativeClients/SystemModelClient.h"

#include "support/Await.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace velmora;
using namespace velmora::test;

namespace {

using Model = OnDeviceLanguageModel;
using Entry = Model::Entry;

// Stands in for the on-device model. A test fills in the script fields, and streamResponse()
// replays them as one reply: the snapshots first, then the tool calls, then a normal end or a
// failure. What the client passed in is kept for the test to inspect.
class ScriptedModel final : public OnDeviceLanguageModel {
public:
    Availability availableAs = Availability::available;
    QStringList snapshots;
    // The tools the model calls after the snapshots (name, arguments as JSON).
    QList<std::pair<QString, QString>> toolCalls;
    // Thrown as a tool's own failure instead of calling the tools.
    std::exception_ptr toolFailure;
    // The last three fields record the latest call of streamResponse(). Each call overwrites them,
    // and a request that fails before it reaches the model leaves the earlier values in place.
    Session session;
    QString prompt;
    Options options;

    Availability availability() const override { return availableAs; }
    QCoro::Task<EventChannel<QString>> streamResponse(Session s, QString p, Options o) override
    {
        // The session moves into the member before any tool runs, because the loop below reads the
        // tools from the member; the parameter must not be used after this.
        session = std::move(s);
        prompt = std::move(p);
        options = o;
        auto [channel, producer] = EventChannel<QString>::create();
        for (const QString &snapshot : snapshots)
            producer.yield(QString(snapshot));
        // As the model does: every call is made, and the first failure ends the reply.
        std::optional<ToolCallError> failed;
        // A scripted failure is stored before the loop, so a tool that throws later cannot replace
        // it. It is wrapped under the name get_time whether or not such a tool was offered.
        if (toolFailure)
            failed = ToolCallError(QStringLiteral("get_time"), toolFailure);
        for (const auto &[name, arguments] : toolCalls) {
            // Tools are found by name among those the client offered in the session. A scripted
            // call to a tool that was not offered is skipped without an error, so a missing tool
            // shows up as missing events.
            for (const auto &tool : session.tools) {
                if (tool->name() != name)
                    continue;
                try {
                    tool->call(GeneratedContent::fromJson(arguments));
                } catch (...) {
                    // Only the first failure is kept, but the loop goes on. Each proxy throws when
                    // called, so stopping at the first throw would hide the second call, and the
                    // test with two tools expects both to come back.
                    if (!failed)
                        failed = ToolCallError(name, std::current_exception());
                }
            }
        }
        // The failure is sent after the snapshots, so the client sees the text of a reply before
        // it learns that the reply ended badly.
        if (failed)
            producer.fail(std::make_exception_ptr(*failed));
        else
            producer.finish();
        // A structured binding is not moved implicitly on return, so the move is written out.
        co_return std::move(channel);
    }
};

// Passing no parameters means the tool declares no schema at all, which is a different input from
// a schema that is not an object. The fixed description is what the proxy check further down
// compares against.
ChatCompletionsRequest::Tool tool(const char *name, std::optional<QString> parameters)
{
    ChatCompletionsRequest::Tool t;
    t.function = ChatCompletionsRequest::Tool::Function(QString::fromUtf8(name), QStringLiteral("Does it"), parameters);
    return t;
}

// The message carries text as well as calls, so a transcript built from it has to hold two entries
// for one message: the response, then the tool calls.
ChatMessage assistantWithCalls(QList<ToolCall> calls)
{
    return ChatMessage(ChatMessage::Role::assistant, QStringLiteral("Let me look."), std::nullopt, std::move(calls));
}

// A null name leaves the function name absent, to build a call that cannot be attributed to a
// tool. The arguments are taken as they are and need not be valid JSON.
ToolCall call(const char *id, const char *name, const char *arguments)
{
    ToolCall c;
    c.id = QString::fromUtf8(id);
    c.function.name = name ? std::optional(QString::fromUtf8(name)) : std::nullopt;
    c.function.arguments = QString::fromUtf8(arguments);
    return c;
}

} // namespace

TEST(SystemModelClient, UnavailableAndEmptyRequestsFailFirst)
{
    // The test keeps its own pointer to the model the client uses, so it can change the script
    // between requests without making a new client.
    auto model = std::make_shared<ScriptedModel>();
    SystemModelClient client(model);
    const struct {
        Model::Availability availability;
        const char *message;
    } reasons[] = {{Model::Availability::deviceNotEligible, "Device Not Eligible"},
                   {Model::Availability::notEnabled, "System Model Not Enabled"},
                   {Model::Availability::modelNotReady, "Model Not Ready"},
                   {Model::Availability::unavailable, "Model Not available"}};
    // The requests carry no messages, which by itself would give the 400 checked below. Getting
    // 503 each time shows that availability is looked at before the prompt.
    for (const auto &r : reasons) {
        model->availableAs = r.availability;
        const Outcome got = await(runEvents(client, ChatCompletionsRequest(SystemModelClient::modelID(), {}, false, 1.0)));
        EXPECT_TRUE(got.failedAtCall);
        EXPECT_EQ(got.error, QStringLiteral("Unexpected http code 503\n") + QString::fromUtf8(r.message)) << "before the prompt check";
    }
    model->availableAs = Model::Availability::available;
    // With the model available again, a request holding nothing but a system message reaches the
    // prompt check and fails there: instructions do not count as a prompt.
    const Outcome systemOnly = await(runEvents(
        client, ChatCompletionsRequest(SystemModelClient::modelID(), {ChatMessage::system(QStringLiteral("S"))}, false, 1.0)));
    EXPECT_EQ(systemOnly.error, QStringLiteral("Unexpected http code 400\nNo user message provided"));

    // Without a model passed in, the client falls back to what the platform offers. The request
    // has a user message, so the missing prompt cannot be the cause of the failure. This check
    // holds only on a platform without such a model.
    SystemModelClient onThisMachine;
    EXPECT_TRUE(await(runEvents(onThisMachine, ChatCompletionsRequest(SystemModelClient::modelID(),
                                                                      {ChatMessage::user(QStringLiteral("hi"))}, false, 1.0)))
                    .failedAtCall)
        << "this platform has no on-device model";
    EXPECT_TRUE(client.supportsModel(QStringLiteral("apple-foundation-model")));
    // The model name is matched with its letter case; a capital A is enough to make it another
    // model.
    EXPECT_FALSE(client.supportsModel(QStringLiteral("Apple-foundation-model")));
    EXPECT_EQ(await(client.fetchModels()), QStringList{QStringLiteral("apple-foundation-model")});
}

TEST(SystemModelClient, SnapshotsBecomeDeltasAndToolCallsGoBack)
{
    auto model = std::make_shared<ScriptedModel>();
    SystemModelClient client(model);
    // Each snapshot is the whole text so far, and the client sends on only what is new: "Hel"
    // gives "Hel", "Hello" gives "lo", and the repeated "Hello" gives no event. Three snapshots
    // thus become two text events.
    model->snapshots = {QStringLiteral("Hel"), QStringLiteral("Hello"), QStringLiteral("Hello")};
    ChatCompletionsRequest request(SystemModelClient::modelID(), {ChatMessage::user(QStringLiteral("hi"))}, false, 0.3, 50);
    EXPECT_EQ(await(runEvents(client, request)).events, (QStringList{"textStart 0", "text 0 Hel", "text 0 lo", "done stop"}));
    EXPECT_TRUE(model->session.transcript.isEmpty() && model->session.tools.isEmpty()) << "one message, no tools: no transcript";
    EXPECT_EQ(model->prompt, "hi");
    // The temperature 0.3 and the limit 50 of the request arrive in the model's options unchanged.
    EXPECT_EQ(model->options, (Model::Options{0.3, 50}));

    // The model calls two of the offered tools: the proxies run nothing, and
    // the calls go back to the application.
    model->snapshots = {};
    model->toolCalls = {{QStringLiteral("get_time"), QStringLiteral(R"({"tz":"UTC"})")}, {QStringLiteral("get_weather"), QStringLiteral("{}")}};
    request.tools = QList<ChatCompletionsRequest::Tool>{tool("get_time", QStringLiteral(R"({"type":"object"})")),
                                                        tool("get_weather", std::nullopt)};
    const Outcome calls = await(runEvents(client, request));
    // The checks below read events 1 and 3 by position, so a wrong count has to end the test here.
    // Even without snapshots the reply opens with a text start, which is why the first tool event
    // is at 1.
    ASSERT_EQ(calls.events.size(), 6) << calls.events.join(u'|').toStdString();
    // Eight hex digits, a dash, then 27 hex digits or dashes make the 36 characters of a UUID.
    // Lower-case letters do not match.
    const QRegularExpression uuid(QStringLiteral("[0-9A-F]{8}-[0-9A-F-]{27}"));
    // If no id were found, both captures would be empty and equal, so this also fails when the ids
    // are missing.
    EXPECT_NE(uuid.match(calls.events[1]).captured(), uuid.match(calls.events[3]).captured()) << "each call its own fresh id";
    // The random ids are replaced by a fixed word so the whole list can be compared. Calls are
    // numbered from 100 in the order they were made, and the end event carries the complete
    // arguments without deltas before it.
    EXPECT_EQ(QStringList(calls.events).replaceInStrings(uuid, QStringLiteral("ID")),
              (QStringList{"textStart 0", "toolStart 100 ID get_time", R"(toolEnd 100 {"tz":"UTC"})", "toolStart 101 ID get_weather",
                           "toolEnd 101 {}", "done tool_calls"}));

    // A tool that fails of itself (not a proxy stopping the reply) fails the reply.
    model->toolCalls = {};
    // The scripted model wraps this exception in a ToolCallError, yet the client has to report the
    // inner message alone. The calls are cleared first, so no proxy takes part.
    model->toolFailure = std::make_exception_ptr(std::runtime_error("broken tool"));
    const Outcome failed = await(runEvents(client, request));
    // The failure comes through the stream, after the call itself has succeeded.
    EXPECT_FALSE(failed.failedAtCall);
    EXPECT_EQ(failed.error, QStringLiteral("broken tool"));
    EXPECT_FALSE(failed.events.contains(QStringLiteral("done tool_calls")));
}

// JSON-schema objects as the model's own schemas: the table of how each
// kind of member becomes one.
TEST(SystemModelClient, ToolSchemasBecomeTheModelsOwn)
{
    using S = DynamicGenerationSchema;
    using K = S::Kind;
    using P = S::Property;
    const auto object = [](const char *name, std::optional<QString> description, std::vector<P> properties) {
        return S::object(QString::fromUtf8(name), std::move(description), std::move(properties));
    };
    // The last field of a property tells whether it is optional: "city" is listed in required and
    // gets false, "days" is not and gets true. Nested schemas are named by joining the path with
    // underscores, so "unit" under "get" becomes get_unit. An enum counts only when all its values
    // are texts; ["a",1] is ignored and the declared integer type stands.
    const struct {
        const char *what;
        const char *json;
        S expected;
    } cases[] = {
        {"an object with a required and an optional property",
         R"({"type":"object","description":"Weather","properties":{"city":{"type":"string","description":"City"},"days":{"type":"integer"}},"required":["city"]})",
         object("get", QStringLiteral("Weather"), {P{"city", QStringLiteral("City"), S::value(K::string), false}, P{"days", std::nullopt, S::value(K::integer), true}})},
        {"no type is an object", R"({"properties":{"on":{"type":"boolean"}}})",
         object("get", std::nullopt, {P{"on", std::nullopt, S::value(K::boolean), true}})},
        {"an enum of texts is a choice, named after its place", R"({"properties":{"unit":{"type":"string","enum":["c","f"]}}})",
         object("get", std::nullopt, {P{"unit", std::nullopt, S::anyOf(QStringLiteral("get_unit"), std::nullopt, {"c", "f"}), true}})},
        {"an enum of other values is not", R"({"properties":{"n":{"type":"integer","enum":["a",1]}}})",
         object("get", std::nullopt, {P{"n", std::nullopt, S::value(K::integer), true}})},
        {"an array without items holds texts", R"({"properties":{"tags":{"type":"array"}}})",
         object("get", std::nullopt, {P{"tags", std::nullopt, S::array(S::value(K::string)), true}})},
        {"an array's element schema is named name_item",
         R"({"properties":{"stops":{"type":"array","items":{"properties":{"lat":{"type":"number"}},"required":["lat"]}}}})",
         object("get", std::nullopt,
                {P{"stops", std::nullopt, S::array(S::object(QStringLiteral("get_stops_item"), std::nullopt, {P{"lat", std::nullopt, S::value(K::number), false}})), true}})},
        {"another type is a text; a type that is no text, an object",
         R"({"properties":{"x":{"type":"null"},"y":{"type":["string","null"]}}})",
         object("get", std::nullopt, {P{"x", std::nullopt, S::value(K::string), true}, P{"y", std::nullopt, S::object(QStringLiteral("get_y"), std::nullopt, {}), true}})},
        {"a required list with other values requires nothing; a property that is no object is left out",
         R"({"properties":{"a":"string","b":{"type":"number"}},"required":["b",1]})",
         object("get", std::nullopt, {P{"b", std::nullopt, S::value(K::number), true}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The name given here is the root from which the names of nested schemas are built, so it
        // must agree with the one in the expected trees.
        EXPECT_EQ(makeDynamicSchema(QStringLiteral("get"), JSONValue::parse(c.json)), c.expected);
    }

    // Proxies: a tool without an object schema takes no arguments; one whose
    // schema cannot be built is not offered; calling a proxy runs nothing.
    auto collector = std::make_shared<ToolCallCollector>();
    EXPECT_EQ(FoundationModelToolProxy::make(tool("t", std::nullopt), collector)->parameters().root, object("t", std::nullopt, {}));
    // Valid JSON that is not an object is treated like an absent schema, and the tool is still
    // offered.
    EXPECT_EQ(FoundationModelToolProxy::make(tool("t", QStringLiteral("[1]")), collector)->parameters().root, object("t", std::nullopt, {}));
    EXPECT_FALSE(FoundationModelToolProxy::make(tool("t", QStringLiteral(R"({"properties":{"a":{"enum":[]}}})")), collector))
        << "a choice of nothing";
    // The property a_b gets the name t_a_b, and so does b inside a, since both paths join to the
    // same text. One is an empty object and the other has a property x, so the name would stand
    // for two schemas and no proxy is made.
    EXPECT_FALSE(FoundationModelToolProxy::make(
        tool("t", QStringLiteral(R"({"properties":{"a_b":{"type":"object"},"a":{"properties":{"b":{"properties":{"x":{"type":"string"}}}}}}})")),
        collector))
        << "two different schemas named t_a_b";
    auto proxy = FoundationModelToolProxy::make(tool("get_time", QStringLiteral(R"({"type":"object"})")), collector);
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->description(), QStringLiteral("Does it"));
    EXPECT_THROW(proxy->call(GeneratedContent::fromJson(QStringLiteral(R"({"tz":"UTC"})"))), ToolCallInterceptedError);
    // The same collector was handed to the proxies above, so the single entry also shows that
    // making a proxy records nothing; only calling it does, before it throws.
    EXPECT_EQ(collector->calls(), (QList<ToolCallCollector::InterceptedCall>{{QStringLiteral("get_time"), QStringLiteral(R"({"tz":"UTC"})")}}));
}

TEST(SystemModelClient, TheConversationBecomesATranscript)
{
    // Counted ids make the transcript predictable and also fix the order in which entries ask for
    // one. Tool outputs do not take from the counter: they carry the id of the call they answer.
    int next = 0;
    const auto newId = [&next] { return QStringLiteral("id%1").arg(++next); };
    // The conversation mixes the special cases: system messages apart from each other, a call
    // whose arguments are not JSON (c2), a call without a name (c3), a result for an id that no
    // call has (zz), and a tool result as the last message.
    ChatCompletionsRequest request(
        SystemModelClient::modelID(),
        {ChatMessage::system(QStringLiteral("A")), ChatMessage::user(QStringLiteral("What time is it?")),
         assistantWithCalls({call("c1", "get_time", R"({"tz":"UTC"})"), call("c2", "broken", "not json"), call("c3", nullptr, "{}")}),
         ChatMessage(ChatMessage::Role::tool, QStringLiteral("12:00"), std::nullopt, std::nullopt, QStringLiteral("c1")),
         ChatMessage(ChatMessage::Role::tool, QStringLiteral("?"), std::nullopt, std::nullopt, QStringLiteral("zz")),
         ChatMessage::system(QStringLiteral("B")),
         ChatMessage(ChatMessage::Role::tool, QStringLiteral("last result"), std::nullopt, std::nullopt, QStringLiteral("c2"))},
        false, 1.0);
    request.tools = QList<ChatCompletionsRequest::Tool>{tool("get_time", QStringLiteral(R"({"type":"object"})")),
                                                        tool("broken", QStringLiteral(R"({"properties":{"a":{"enum":[]}}})"))};
    const Model::Session session = SystemModelClient::makeSession(request, std::make_shared<ToolCallCollector>(), newId);
    // Both system messages join into one instructions entry at the front, although B came late.
    // The call c2 stays with empty content, c3 is dropped, and the result for zz stays under the
    // tool name "unknown".
    const QList<Entry> expected{
        {Entry::Kind::instructions, QStringLiteral("id1"), QStringLiteral("A\nB"), {}, {}},
        {Entry::Kind::prompt, QStringLiteral("id2"), QStringLiteral("What time is it?"), {}, {}},
        {Entry::Kind::response, QStringLiteral("id3"), QStringLiteral("Let me look."), {}, {}},
        {Entry::Kind::toolCalls, QStringLiteral("id4"), {}, {},
         {{QStringLiteral("c1"), QStringLiteral("get_time"), GeneratedContent::fromJson(QStringLiteral(R"({"tz":"UTC"})"))},
          {QStringLiteral("c2"), QStringLiteral("broken"), GeneratedContent()}}},
        {Entry::Kind::toolOutput, QStringLiteral("c1"), QStringLiteral("12:00"), QStringLiteral("get_time"), {}},
        {Entry::Kind::toolOutput, QStringLiteral("zz"), QStringLiteral("?"), QStringLiteral("unknown"), {}},
    };
    EXPECT_EQ(session.transcript, expected) << "the last tool result is the prompt, not history";
    // The tool "broken" is not offered, yet its earlier call remains in the transcript above:
    // history does not depend on which tools can be offered now.
    ASSERT_EQ(session.tools.size(), 1) << "a tool whose schema cannot be built is left out";
    EXPECT_EQ(session.tools[0]->name(), QStringLiteral("get_time"));
}
