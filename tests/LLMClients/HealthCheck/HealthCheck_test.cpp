// The provider health check against scripted providers: a good one passes
// every check, and bad replies fail with the exact texts the check promises.
#include "LLMClients/HealthCheck/HealthCheck.h"
#include "LLMClients/HealthCheck/SlowInputStream.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "OpenAISDK/OpenAITranscriptionClient.h"
#include "support/Await.h"
#include "support/MultipartForm.h"
#include "support/QtPrinters.h"
#include "support/ScriptedHttpServer.h"

#include "Foundation/Json.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmora;
using namespace velmora::test;

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// A chat-completions stream: the deltas (JSON members of "delta"), then a
// usage chunk when usage is given.
QByteArray reply(const QList<QByteArray> &deltas, std::optional<QByteArray> usage = QByteArray(R"({"prompt_tokens":12,"completion_tokens":5,"total_tokens":17})"))
{
    // Each delta gets a chunk of its own, so a test decides how a reply is cut up by how it splits
    // the list.
    QByteArray body;
    for (const QByteArray &delta : deltas)
        body += R"(data: {"created":1,"model":"m","choices":[{"index":0,"delta":{)" + delta + R"(},"finish_reason":null}]})" "\n\n";
    // The finish reason comes in a chunk with an empty delta, after the content and before the
    // usage. The usage chunk in turn has an empty list of choices, so a reader must not stop at
    // the finish reason or expect a choice in each chunk.
    body += R"(data: {"created":1,"model":"m","choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})" "\n\n";
    // Passing std::nullopt leaves the chunk out altogether, which is how the "no usage" row is
    // made. The default counts lie inside the bounds that the chat check applies.
    if (usage)
        body += R"(data: {"created":1,"model":"m","choices":[],"usage":)" + *usage + "}\n\n";
    return body + "data: [DONE]\n\n";
}

// Gives a bare member without braces, ready to be put into a delta by reply(). Dumping through
// Json adds the quotes and escapes the content, so quotes or line breaks in it cannot break the
// chunk.
QByteArray text(const QByteArray &content)
{
    return R"("content":)" + json::dump(Json(content.toStdString()));
}

// The chat-completions format carries arguments as a string that holds JSON, so they are dumped
// once more as a string: {"city":"Shanghai"} travels as "{\"city\":\"Shanghai\"}". The index tells
// parallel calls apart, so two calls in one reply need different ones. The id and name are
// inserted unescaped and must be plain text.
QByteArray toolCall(int index, const char *id, const char *name, const QByteArray &arguments)
{
    return QByteArray(R"("tool_calls":[{"index":)") + QByteArray::number(index) + R"(,"id":")" + id
        + R"(","type":"function","function":{"name":")" + name + R"(","arguments":)" + json::dump(Json(arguments.toStdString()))
        + "}}]";
}

// Wraps any event text as a successful streamed reply. The transcription test uses it too, so
// nothing specific to chat belongs here.
HttpScript sse(const QByteArray &body)
{
    return HttpScript().head(200, {{"Content-Type", "text/event-stream"}}, BodyFraming::Chunked).body(body);
}

// A provider scripted by the last message of each request: its question, or
// the result of a tool it called.
class ScriptedProvider {
public:
    using Answer = std::function<QByteArray(const Json &lastMessage)>;

    explicit ScriptedProvider(Answer answer)
    {
        // The handler keeps its own copy of the answer function and remembers nothing between
        // requests. A tool round trip still works, because the second request ends with a message
        // of role "tool" and the answer function can tell it from the first.
        m_server.setHandler([answer](const RecordedRequest &request) -> std::optional<HttpScript> {
            const Json body = json::parse(request.body);
            return sse(answer(body.at("messages").back()));
        });
        // The client is given the address up to /v1 and adds the endpoint path itself.
        m_client = std::make_unique<OpenAICompatibleClient>(m_server.url("/v1").toString(), QStringLiteral("k"));
    }
    LLMClient &client() { return *m_client; }
    // Gives access to the recorded requests and lets a test replace the handler, which has to
    // happen before the check sends anything.
    ScriptedHttpServer &server() { return m_server; }

private:
    // Declared before the client, so it is destroyed after it and the client never outlives the
    // server it talks to.
    ScriptedHttpServer m_server;
    std::unique_ptr<OpenAICompatibleClient> m_client;
};

// Content is either a plain string or a list of parts. For a list the first part must be text,
// which holds for the image check: it sends its question first and the picture second.
QString contentOf(const Json &message)
{
    const Json &content = message.at("content");
    if (content.is_string())
        return QString::fromStdString(content.get<std::string>());
    return QString::fromStdString(content.at(0).at("text").get<std::string>());
}

// What a well-behaved provider answers to each check.
QByteArray goodAnswer(const Json &last)
{
    // The role is looked at first, since a tool result is also plain text and would otherwise fall
    // through to the questions. The result's own words then tell the weather round from the time
    // round.
    const QString role = QString::fromStdString(last.at("role").get<std::string>());
    const QString said = contentOf(last);
    if (role == u"tool")
        return reply({text(said.contains(u"sunny") ? "It is sunny and 33℃ in Shanghai." : "It is 18:01.")});
    if (said == u"What's the weather of Shanghai")
        return reply({toolCall(0, "call_1", "get_weather", R"({"city":"Shanghai"})")});
    if (said == u"What's the time now?")
        return reply({toolCall(0, "call_2", "current_time", "{}")});
    // Reasoning arrives in a delta of its own ahead of the answer. It is written as a raw member
    // because text() produces only "content".
    if (said.startsWith(u"把大象"))
        return reply({R"("reasoning_content":"Open, put, close.")", text("Three steps.")});
    // This answer serves the image check. It is capitalised while the check's failure text asks
    // for 'hello world', so the comparison has to ignore case.
    if (said.startsWith(u"Just tell me"))
        return reply({text("Hello World")});
    // The question carries the typo and the answer does not: the check passes when the model
    // corrects it, and an echo of the question is a failure in the table below.
    if (said == u"good morming")
        return reply({text("Good morning")});
    if (said.startsWith(u"Who"))
        return reply({text("The Velmora team builds it.")});
    // The plain chat checks end here. A single character counts as no content, so the fallback has
    // to be longer than that.
    return reply({text("pong")});
}

// Awaits the check and turns its outcome into text, with an empty string for success. That lets
// the tables hold passing and failing rows in one column. The task is awaited before the function
// returns, so a client that is local to the caller stays alive long enough.
QString failureText(QCoro::Task<> check)
{
    try {
        await(std::move(check));
    } catch (const std::exception &e) {
        return errorMessage(e);
    }
    return {};
}

} // namespace

// The order of the checks matters, because the recorded requests are read by index further down.
// The two tool checks send two requests each and the others one: weather takes 0 and 1, time 2 and
// 3, then chat 4, no reasoning 5, reasoning 6, system prompt 7, image 8 and search 9. A check
// added or moved here shifts those numbers.
TEST(HealthCheck, AGoodProviderPassesEveryChatCheck)
{
    ScriptedProvider good(goodAnswer);
    LLMClient &client = good.client();
    const QString model = QStringLiteral("gpt-4o");
    EXPECT_NO_THROW(await(HealthCheck::testToolCall(client, model, std::nullopt, true)));
    // Zero is passed on purpose: a test for "no temperature" that treats 0 as absent would send
    // the default instead, and request 2 below would show it.
    EXPECT_NO_THROW(await(HealthCheck::testTimeToolCall(client, model, 0.0, true)));
    EXPECT_NO_THROW(await(HealthCheck::testChat(client, model, 200, std::nullopt, Effort::low, true)));
    EXPECT_NO_THROW(await(HealthCheck::testNoReasoning(client, model, 200, std::nullopt, true)));
    EXPECT_NO_THROW(await(HealthCheck::testReasoning(client, model, Effort::high, 2000, std::nullopt, true)));
    EXPECT_NO_THROW(await(HealthCheck::testSystemPrompt(client, model, std::nullopt, true)));
    EXPECT_NO_THROW(await(HealthCheck::testDefaultImageUnderstanding(client, model, false)));
    // The keyword is in capitals and the scripted answer is not, so the search check has to match
    // without regard to case.
    const StreamChunk last = await(HealthCheck::testServerSearch(client, model, QStringLiteral("Who builds Velmora?"),
                                                                 QStringLiteral("VELMORA"), true));
    // The script ends with chunks that hold no text, so finding the name in the last chunk shows
    // that completed carries the text gathered over the whole stream.
    EXPECT_TRUE(last.completed.view().contains(u"Velmora"));

    // What the checks sent: the tool round trip and the fixed requests.
    const auto requests = good.server().requests();
    const Json weather = json::parse(requests.at(0).body);
    EXPECT_EQ(weather.at("tools").at(0).at("function").at("name"), "get_weather");
    EXPECT_EQ(weather.at("tools").at(0).at("function").at("parameters"),
              Json::parse(R"({"type":"object","properties":{"city":{"type":"string"}}})"));
    // No temperature was passed to this check, so 0.9 is a default filled in on the way. The
    // search request below gets 0.7 in the same manner.
    EXPECT_EQ(weather.at("temperature"), 0.9);
    const Json answered = json::parse(requests.at(1).body).at("messages");
    // The second request repeats the conversation: the question, the assistant's tool call and the
    // tool's result. The size is asserted first because the lines below index into it.
    ASSERT_EQ(answered.size(), 3u);
    // The scripted reply held a tool call and no content, so this sentence is put in by the check.
    // It is compared letter for letter.
    EXPECT_EQ(answered.at(1).at("content"), "Let's check wether using get_weather");
    EXPECT_EQ(answered.at(1).at("tool_calls").at(0).at("id"), "call_1");
    // The result has to name the id the provider chose for the call, here call_1, or the provider
    // could not match the two.
    EXPECT_EQ(answered.at(2).at("tool_call_id"), "call_1");
    EXPECT_EQ(answered.at(2).at("content"), "weather: sunny, 33℃");
    EXPECT_EQ(json::parse(requests.at(2).body).at("temperature"), 0.0) << "a temperature of 0 is sent as 0";
    const Json image = json::parse(requests.at(8).body).at("messages").at(0).at("content");
    // The picture is sent inline as a data URL, as the second part after the question.
    EXPECT_TRUE(QString::fromStdString(image.at(1).at("image_url").at("url").get<std::string>()).startsWith(u"data:image/png;base64,"));
    const Json search = json::parse(requests.at(9).body);
    EXPECT_EQ(search.at("temperature"), 0.7);
}

TEST(HealthCheck, BadRepliesFailWithTheirTexts)
{
    // The label joins the model's name with the client's display name, so the expected texts
    // depend on both the "m" passed by the rows and the client class that ScriptedProvider
    // creates.
    const QString label = QStringLiteral("Model m by OpenAI Compatible");
    // Long enough to be cut: the no-reasoning failure quotes the first 100 characters and the
    // search failure the first 200, each followed by "...".
    const QByteArray reasoning250 = QByteArray(250, 'r');
    const struct Row {
        const char *name;
        // The same function answers each request of a row, so a row that goes through a tool round
        // has to look at the role of the last message.
        ScriptedProvider::Answer answer;
        // Takes the client as a parameter because each row's provider is created only inside the
        // loop.
        std::function<QCoro::Task<>(LLMClient &)> check;
        // An empty text means the check is expected to pass.
        QString expected;
    } rows[] = {
        {"one character is no content", [](const Json &) { return reply({text("p")}); },
         [](LLMClient &c) { return HealthCheck::testChat(c, QStringLiteral("m"), 100, std::nullopt, std::nullopt, true); },
         QStringLiteral("Assertion failed: ") + label + QStringLiteral(" returned no content")},
        {"no usage", [](const Json &) { return reply({text("pong")}, std::nullopt); },
         [](LLMClient &c) { return HealthCheck::testChat(c, QStringLiteral("m"), 100, std::nullopt, std::nullopt, true); },
         QStringLiteral("Invalid usage: Usage information not provided")},
        {"prompt tokens at the bound", [](const Json &) { return reply({text("pong")}, R"({"prompt_tokens":10000,"completion_tokens":5,"total_tokens":10005})"); },
         [](LLMClient &c) { return HealthCheck::testChat(c, QStringLiteral("m"), 100, std::nullopt, std::nullopt, true); },
         QStringLiteral("Invalid usage: Prompt tokens should be < 10000, got 10000")},
        {"no completion tokens", [](const Json &) { return reply({text("pong")}, R"({"prompt_tokens":10,"completion_tokens":0,"total_tokens":10})"); },
         [](LLMClient &c) { return HealthCheck::testChat(c, QStringLiteral("m"), 100, std::nullopt, std::nullopt, true); },
         QStringLiteral("Invalid usage: Completion tokens should be > 0, got 0")},
        {"two tool calls", [](const Json &) {
             // The first call alone would be accepted, so it is the count that fails. The time
             // check is more lenient: its row below also gets two calls and passes on the first.
             return reply({toolCall(0, "a", "get_weather", R"({"city":"Shanghai"})"), toolCall(1, "b", "get_weather", R"({"city":"Beijing"})")});
         },
         [](LLMClient &c) { return HealthCheck::testToolCall(c, QStringLiteral("m"), std::nullopt, false); },
         QStringLiteral("Assertion failed: Expected exactly 1 tool call, got 2")},
        {"another tool", [](const Json &) { return reply({toolCall(0, "a", "get_time", "{}")}); },
         [](LLMClient &c) { return HealthCheck::testToolCall(c, QStringLiteral("m"), std::nullopt, false); },
         QStringLiteral("Assertion failed: Expected function name 'get_weather', got 'get_time'")},
        {"the city in capitals", [](const Json &) { return reply({toolCall(0, "a", "get_weather", R"({"city":"SHANGHAI"})")}); },
         [](LLMClient &c) { return HealthCheck::testToolCall(c, QStringLiteral("m"), std::nullopt, false); },
         QStringLiteral("Assertion failed: Expected city 'Shanghai', got 'SHANGHAI'")},
        {"no tool call at all", [](const Json &) { return reply({text("I cannot look that up.")}); },
         [](LLMClient &c) { return HealthCheck::testToolCall(c, QStringLiteral("m"), std::nullopt, false); },
         QStringLiteral("Requirement failed: No tool call found for OpenAI Compatible with model m")},
        {"the tool's result ignored",
         [](const Json &last) {
             // The city in lower case gets past the argument check and on to the tool's result,
             // while "SHANGHAI" is rejected in a row above. The comparison therefore accepts more
             // than one spelling, but it does not ignore case altogether.
             return last.at("role") == "tool" ? reply({text("It is cloudy.")})
                                              : reply({toolCall(0, "a", "get_weather", R"({"city":"shanghai"})")});
         },
         [](LLMClient &c) { return HealthCheck::testToolCall(c, QStringLiteral("m"), std::nullopt, false); },
         QStringLiteral("Assertion failed: Response should contain 'sunny' or '33', got: It is cloudy.")},
        {"the time tool: only the first of two calls counts",
         [](const Json &last) {
             // The good provider answers "18:01" and this one "6:01 pm". Both pass, so the time
             // check has to accept the 24-hour and the 12-hour form.
             return last.at("role") == "tool" ? reply({text("It is 6:01 pm.")})
                                              : reply({toolCall(0, "a", "current_time", "{}"), toolCall(1, "b", "other", "{}")});
         },
         [](LLMClient &c) { return HealthCheck::testTimeToolCall(c, QStringLiteral("m"), std::nullopt, false); }, QString()},
        {"reasoning where none was asked", [reasoning250](const Json &) {
             // The reasoning is inserted without escaping, which works because it is a run of one
             // letter. A proper answer follows it, so the reasoning is the sole reason for the
             // failure.
             return reply({R"("reasoning_content":")" + reasoning250 + "\"", text("pong")});
         },
         [](LLMClient &c) { return HealthCheck::testNoReasoning(c, QStringLiteral("m"), 100, std::nullopt, false); },
         QStringLiteral("Assertion failed: ") + label
             + QStringLiteral(" should not have reasoning content when thinkingEffort is .none, got: ")
             + QString(100, u'r') + QStringLiteral("...")},
        {"no reasoning passes no provider, whatever its name", [](const Json &) { return reply({text("Three steps.")}); },
         [](LLMClient &c) { return HealthCheck::testReasoning(c, QStringLiteral("m"), Effort::high, 100, std::nullopt, false); },
         QStringLiteral("Assertion failed: ") + label + QStringLiteral(" should have reasoning content")},
        {"the typo kept", [](const Json &) { return reply({text("good morming")}); },
         [](LLMClient &c) { return HealthCheck::testSystemPrompt(c, QStringLiteral("m"), std::nullopt, false); },
         QStringLiteral("Assertion failed: Expected response to contain 'good morning', got: good morming")},
        {"the picture misread", [](const Json &) { return reply({text("Hi there")}); },
         [](LLMClient &c) { return HealthCheck::testDefaultImageUnderstanding(c, QStringLiteral("m"), false); },
         QStringLiteral("Invalid response: Expected 'hello world' in response, got: Hi there")},
        {"the picture read, but without reasoning", [](const Json &) { return reply({R"("reasoning_content":"r")", text("hello world")}); },
         [](LLMClient &c) { return HealthCheck::testDefaultImageUnderstanding(c, QStringLiteral("m"), true); },
         QStringLiteral("Assertion failed: ") + label + QStringLiteral(" should have reasoning content")},
        {"search without the answer", [](const Json &) { return reply({text(QByteArray(250, 'x'))}); },
         [](LLMClient &c) {
             // The search check returns its last chunk, while the rows hold functions that return
             // QCoro::Task<>. The empty continuation drops the chunk to make the types fit.
             return HealthCheck::testServerSearch(c, QStringLiteral("m"), QString(), QStringLiteral("Velmora"), false).then([] {});
         },
         QStringLiteral("Assertion failed: Expected 'Velmora' in response, got: ") + QString(200, u'x') + QStringLiteral("...")},
        {"a refused request passes through unchanged",
         [](const Json &) -> QByteArray { return {}; }, // answered below with a refusal
         [](LLMClient &c) { return HealthCheck::testChat(c, QStringLiteral("m"), 100, std::nullopt, std::nullopt, false); },
         QStringLiteral("Unexpected http code 401 Unauthorized")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh server and client for each row, so neither a replaced handler nor recorded
        // requests carry over to the next.
        ScriptedProvider provider(row.answer);
        // An answer function can only fill a 200 stream, so the refusal needs a handler of its
        // own. It is chosen by the start of the expected text: another row whose text begins with
        // "Unexpected" would get the 401 as well.
        if (row.expected.startsWith(u"Unexpected"))
            provider.server().setHandler([](const RecordedRequest &) { return HttpScript::text(401, ""); });
        EXPECT_EQ(failureText(row.check(provider.client())), row.expected);
    }
}

TEST(HealthCheck, UsageBounds)
{
    // Returns the message of the failure, or an empty string when the usage is accepted. Each
    // failure must also be of the kind invalidUsage; an exception of another type is not caught
    // and fails the test.
    const auto failure = [](std::optional<StreamUsage> usage, std::int64_t prompt, std::int64_t completion) {
        try {
            HealthCheck::validateUsage(usage, prompt, completion);
        } catch (const HealthCheckError &e) {
            EXPECT_EQ(e.kind(), HealthCheckError::Kind::invalidUsage);
            return e.message();
        }
        return QString();
    };
    // Sets just the two counts that validateUsage is given bounds for, and leaves the rest of the
    // usage at its defaults.
    const auto usage = [](std::int64_t prompt, std::int64_t completion) {
        StreamUsage u;
        u.promptTokens = prompt;
        u.completionTokens = completion;
        return std::optional<StreamUsage>(u);
    };
    // Both ends are exclusive: a count must be above 0 and below its bound. With a bound of 10000,
    // 9999 passes and 10000 fails, for prompt and completion alike.
    EXPECT_EQ(failure(usage(9999, 9999), 10000, 10000), QString());
    EXPECT_EQ(failure(std::nullopt, 10, 10), QStringLiteral("Invalid usage: Usage information not provided"));
    EXPECT_EQ(failure(usage(0, 1), 10, 10), QStringLiteral("Invalid usage: Prompt tokens should be > 0, got 0"));
    EXPECT_EQ(failure(usage(10000, 1), 10000, 10000), QStringLiteral("Invalid usage: Prompt tokens should be < 10000, got 10000"));
    EXPECT_EQ(failure(usage(1, 10000), 10000, 10000),
              QStringLiteral("Invalid usage: Completion tokens should be < 10000, got 10000"));
    EXPECT_EQ(HealthCheckError::imageNotProvided().message(), QStringLiteral("Image data not provided for vision test"));
    EXPECT_EQ(HealthCheckError::requirementFailed(QStringLiteral("x")).message(), QStringLiteral("Requirement failed: x"));
}

namespace {

// Builds the event stream of a transcription: the deltas, then one done event. Unlike reply() it
// adds no "[DONE]" line. The texts are inserted without escaping, so they must not contain quotes,
// backslashes or line breaks.
QByteArray transcriptEvents(const QByteArray &usage, const QByteArray &doneText = "Nice to meet you.",
                            const QList<QByteArray> &deltas = {})
{
    QByteArray body;
    for (const QByteArray &delta : deltas)
        body += R"(data: {"type":"transcript.text.delta","delta":")" + delta + "\"}\n\n";
    // The text member is written even when it is empty. This is how a row can make the check fall
    // back on the deltas.
    body += R"(data: {"type":"transcript.text.done","text":")" + doneText + "\"";
    // Empty usage leaves the member out of the event instead of writing an empty value, which
    // would not be valid JSON.
    if (!usage.isEmpty())
        body += R"(,"usage":)" + usage;
    return body + "}\n\n";
}

// The failing usage rows below are variations of these counts, with one value changed or left out,
// so each points at a single rule. The total of 46 is well under the bound of 300.
const QByteArray goodUsage =
    R"({"type":"tokens","input_tokens":40,"input_token_details":{"text_tokens":0,"audio_tokens":40},"output_tokens":6,"total_tokens":46})";

} // namespace

TEST(HealthCheck, Transcription)
{
    // The expected phrase is looked for without regard to case, so "Nice to meet you." passes.
    // When the done text is empty, the deltas are joined as they stand: "nice to" and " meet you"
    // give the phrase only because the second begins with a blank.
    const struct Row {
        const char *name;
        QByteArray events;
        QString expected;
    } rows[] = {
        {"a good transcript", transcriptEvents(goodUsage), QString()},
        {"the pieces when the done text is empty", transcriptEvents(goodUsage, "", {"nice to", " meet you"}), QString()},
        {"another text", transcriptEvents(goodUsage, "Hello."),
         QStringLiteral("Invalid response: Expected transcription to contain 'nice to meet you', got: Hello.")},
        {"no done message", R"(data: {"type":"transcript.text.delta","delta":"nice"})" "\n\n",
         QStringLiteral("The connection closed before the reply was complete.")},
        {"no usage", transcriptEvents(""),
         QStringLiteral("Invalid usage: Usage information missing from streaming transcription done message with model gpt-4o-transcribe")},
        {"total tokens at the bound",
         transcriptEvents(R"({"type":"tokens","input_tokens":40,"input_token_details":{"audio_tokens":40},"output_tokens":6,"total_tokens":300})"),
         QStringLiteral("Invalid usage: totalTokens should be < 300, got 300")},
        {"no input tokens", transcriptEvents(R"({"type":"tokens","input_token_details":{"audio_tokens":40},"output_tokens":6,"total_tokens":46})"),
         QStringLiteral("Invalid usage: inputTokens missing from usage with model gpt-4o-transcribe")},
        {"no audio token details", transcriptEvents(R"({"type":"tokens","input_tokens":40,"output_tokens":6,"total_tokens":46})"),
         QStringLiteral("Invalid usage: Audio token details missing from usage with model gpt-4o-transcribe")},
        {"no audio tokens counted",
         transcriptEvents(R"({"type":"tokens","input_tokens":40,"input_token_details":{"audio_tokens":0},"output_tokens":6,"total_tokens":46})"),
         QStringLiteral("Invalid usage: audioTokens should be > 0, got 0")},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        // One scripted reply is queued, as each row sends a single request.
        server.enqueue(sse(row.events));
        HttpHeaders headers;
        headers.add("Authorization", "Bearer k");
        // This client is given the full endpoint address, where the chat client above is given its
        // base.
        const OpenAITranscriptionClient client(server.url("/v1/audio/transcriptions"), headers);
        QString failure;
        try {
            const TranscriptionStreamDone done = await(HealthCheck::testDefaultTranscription(client, QStringLiteral("gpt-4o-transcribe")));
            // Reached only by rows whose transcript is accepted; the others leave through the
            // catch below.
            EXPECT_EQ(done.type, QStringLiteral("transcript.text.done"));
        } catch (const std::exception &e) {
            failure = errorMessage(e);
        }
        // The failure text stays empty when nothing was thrown, which matches the empty
        // expectation of the good rows.
        EXPECT_EQ(failure, row.expected);
        // Checked for failing rows too: whatever the reply was, the upload must have carried the
        // shipped audio unchanged, and the language.
        const auto fields = formFields(server.requests().at(0));
        EXPECT_EQ(fields.value("file"), loadDefaultTestAudio());
        EXPECT_EQ(fields.value("language"), "en");
    }
}

namespace {

// Images as a provider hands them out, without a server.
class FixedImages : public ImageClient {
public:
    explicit FixedImages(QList<GeneratedImage> images) : m_images(std::move(images)) {}
    // Ignores the prompt and model and hands out the same list on each call. The streamed check
    // also gets its pictures from here, because no other member gives out the list.
    QCoro::Task<QList<GeneratedImage>> generateImages(QString, QString) override { co_return m_images; }

private:
    QList<GeneratedImage> m_images;
};

} // namespace

TEST(HealthCheck, ImageGeneration)
{
    // The client lives inside the lambda and the check refers to it. That works because
    // failureText() awaits the check before the client goes out of scope.
    const auto whole = [](QList<GeneratedImage> images) {
        FixedImages client(std::move(images));
        return failureText(HealthCheck::testImageGeneration(client, QStringLiteral("a cat"), QStringLiteral("m")));
    };
    const auto streamed = [](QList<GeneratedImage> images) {
        FixedImages client(std::move(images));
        return failureText(HealthCheck::testStreamedImageGeneration(client, QStringLiteral("a cat"), QStringLiteral("m")));
    };
    const GeneratedImage good{QStringLiteral("aGk="), std::nullopt};
    // The same two images fail in the streamed check below, which looks beyond the first one and
    // reports the empty second.
    EXPECT_EQ(whole({good, {QString(), std::nullopt}}), QString()) << "only the first image is looked at";
    EXPECT_EQ(whole({}), QStringLiteral("Assertion failed: No images generated"));
    EXPECT_EQ(whole({{QString(), std::nullopt}}), QStringLiteral("Assertion failed: Generated image data is empty"));
    // A trailing line break is enough to fail, so decoding has to be strict. Qt's default decoding
    // skips characters outside the alphabet and would accept this one, as it would the blank in
    // the streamed case.
    EXPECT_EQ(whole({{QStringLiteral("aGk=\n"), std::nullopt}}), QStringLiteral("Assertion failed: Base64 data should be decodable"));
    EXPECT_EQ(streamed({good}), QString());
    EXPECT_EQ(streamed({good, {QString(), std::nullopt}}), QStringLiteral("Assertion failed: Streamed image data is empty"));
    EXPECT_EQ(streamed({{QStringLiteral("a b"), std::nullopt}}), QStringLiteral("Assertion failed: Streamed base64 data should be decodable"));
    EXPECT_EQ(streamed({}), QStringLiteral("Assertion failed: No images received from streaming"));
}

TEST(HealthCheck, TheShippedTestFiles)
{
    const QByteArray image = loadDefaultTestImage();
    // The escape ends after 89 because P is not a hex digit, so the literal is the byte 0x89
    // followed by the letters PNG, the start of a PNG file.
    EXPECT_TRUE(image.startsWith("\x89PNG"));
    EXPECT_EQ(imageMimeType(image), QStringLiteral("image/png"));
    const QByteArray audio = loadDefaultTestAudio();
    // An MP3 file starts either with an ID3 tag or directly with a frame, whose first eleven bits
    // are set: 0xFF and then the top three bits of the next byte, so 0xFB & 0xE0 gives 0xE0. The
    // casts matter where char is signed, since 0xFF would then compare as -1. The size is tested
    // before the second byte is read.
    EXPECT_TRUE(audio.startsWith("ID3") || (audio.size() > 1 && uchar(audio[0]) == 0xFF && (uchar(audio[1]) & 0xE0) == 0xE0))
        << "an MP3 file";
}

// The paced stream on an injected clock: how long each read waits, and what it reports.
TEST(SlowInputStream, PacesReadsOverTheDuration)
{
    using namespace std::chrono;
    // Time stands still unless the wait function moves it, so the test covers ten seconds without
    // sleeping. The stream's functions refer to these variables, which must therefore outlive it.
    steady_clock::time_point now{};
    QList<double> waits;
    SlowInputStream stream(QByteArray(1000, 'x'), 10.0, [&] { return now; },
                           [&](duration<double> wait) {
                               waits.append(wait.count());
                               now += duration_cast<steady_clock::duration>(wait);
                           });
    char buffer[100];
    EXPECT_EQ(stream.read(buffer, 100), -1) << "not open yet";
    EXPECT_EQ(stream.bytesRead(), 0);
    stream.open();
    // A second open must change nothing: the waits and totals below are those of a stream opened
    // once.
    stream.open();
    // The stream reports its progress on standard output. GoogleTest allows one capture at a time,
    // so each capture has to be fetched before the next begins.
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(stream.read(buffer, 100), 100);
    EXPECT_EQ(stream.read(buffer, 100), 0);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(stream.streamStatus(), InputStream::Status::atEnd);
    // 1000 bytes in 10 seconds make 100 bytes a second. A read waits until the bytes already
    // delivered are due: with 0 delivered that is at once, with 100 at second 1, with 900 at
    // second 9. The read that finds the end waits as well, until second 10, so eleven reads make
    // ten waits.
    ASSERT_EQ(waits.size(), 10) << "the first read never waits";
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(waits[i], 1.0, 1e-6);
    EXPECT_NEAR(duration<double>(now.time_since_epoch()).count(), 10.0, 1e-6) << "the end comes at the total duration";
    EXPECT_NE(printed.find("[SlowInputStream] Read 100 bytes (total: 100/1000, 10.0%)\n"), std::string::npos) << printed;
    EXPECT_TRUE(QByteArray::fromStdString(printed).endsWith("[SlowInputStream] All data read\n"));
    stream.close();
    EXPECT_EQ(stream.streamStatus(), InputStream::Status::closed);
    // A closed stream reports -1 just as one not yet opened does, and not the 0 that marks the end
    // of the data.
    EXPECT_EQ(stream.read(buffer, 100), -1);

    // Read long after it was made, it does not wait until the share catches up.
    steady_clock::time_point late{};
    QList<double> lateWaits;
    SlowInputStream behind(QByteArray(1000, 'x'), 10.0, [&] { return late; },
                           [&](duration<double> wait) { lateWaits.append(wait.count()); });
    // The clock moves after the stream is made and before it is opened. By second 5 a share of 500
    // bytes is due, so neither read has to wait. Were time counted from open(), the second read
    // would wait a second.
    late += seconds(5);
    behind.open();
    testing::internal::CaptureStdout();
    EXPECT_EQ(behind.read(buffer, 100), 100);
    EXPECT_EQ(behind.read(buffer, 100), 100);
    // The text is not needed here, but fetching it ends the capture and restores standard output.
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(lateWaits.isEmpty());

    // No bytes at all: no wait, and the end at once.
    SlowInputStream empty(QByteArray(), 10.0, [&] { return now; }, [&](duration<double>) { ADD_FAILURE() << "waited"; });
    // With a length of 0 there is no share to work out, so the read must go straight to the end:
    // no wait, no progress line with a percentage, just the closing message.
    empty.open();
    testing::internal::CaptureStdout();
    EXPECT_EQ(empty.read(buffer, 100), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[SlowInputStream] All data read\n");
}
