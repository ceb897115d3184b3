// What every vendor client sends, captured by the scripted server: one row per
// client class and endpoint, with the URL, query, headers and body the
// vendor's API expects.
#include "LLMClients/VendorClients/VendorTestSupport.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/CloudLLMClient.h"
#include "LLMClients/VendorClients/CloudflareGatewayClient.h"
#include "LLMClients/VendorClients/DeepSeekClient.h"
#include "LLMClients/VendorClients/GitHubModelsClient.h"
#include "LLMClients/VendorClients/GroqClient.h"
#include "LLMClients/VendorClients/MistralClient.h"
#include "LLMClients/VendorClients/MoonshotClient.h"
#include "LLMClients/VendorClients/NvidiaClient.h"
#include "LLMClients/VendorClients/OllamaClient.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"
#include "LLMClients/VendorClients/PoeClient.h"
#include "LLMClients/VendorClients/QwenClient.h"
#include "LLMClients/VendorClients/SiliconFlowClient.h"
#include "LLMClients/VendorClients/VolcanoBotsClient.h"
#include "LLMClients/VendorClients/VolcanoClient.h"
#include "LLMClients/VendorClients/XaiClient.h"
#include "LLMClients/VendorClients/YiClient.h"
#include "LLMClients/VendorClients/ZhipuClient.h"

#include <QLocale>

using namespace velmora;
using namespace velmora::test;

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;
// What is left of a call once its stream is drained. Failures are stored instead of thrown, so a
// test can look at the events and the error side by side.
struct Reply {
    // Texts made by describe(), such as "textDelta 0 ok", so a whole stream compares as one list.
    QStringList events;
    QString model; // the model the accumulated reply names
    // Null when the stream ended normally. The tests check it first, so that a failed call reports
    // its own message and not a puzzling difference in the events.
    std::exception_ptr failure;
};

// Opens the stream, then reads events until next() yields nothing. The task is taken by value, so
// the coroutine frame owns it across suspensions and the caller may pass a temporary.
QCoro::Task<Reply> readReply(QCoro::Task<EventChannel<StreamEvent>> call)
{
    Reply reply;
    try {
        // Awaited inside the try, so that a request refused before any event arrives is recorded
        // the same way as a stream that breaks halfway.
        auto events = co_await std::move(call);
        while (auto event = co_await events.next()) {
            reply.events.append(describe(event->event));
            // Overwritten with each event, so the model named by the last one stands. It remains
            // empty if no event came.
            reply.model = event->result.model;
        }
    } catch (...) {
        // Events read before the failure stay in the reply, because the coroutine carries on to
        // its normal return.
        reply.failure = std::current_exception();
    }
    co_return reply;
}

// Builds the one request the streaming tests share; only the model and the effort differ. The text
// "hi" and the limit 100 turn up again in the expected bodies.
ChatCompletionsRequest chatRequest(const char *model, std::optional<Effort> effort)
{
    ChatCompletionsRequest request(QString::fromUtf8(model), {ChatMessage::user(QStringLiteral("hi"))}, false, 0.5, 100);
    // Becomes "stream_options":{"include_usage":true} in the body, which the chat table expects
    // from its clients except Poe.
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    // An unset effort differs from Effort::none: with none, the OpenRouter row expects a reasoning
    // member that says "enabled":false.
    request.thinkingEffort = effort;
    return request;
}

// An Absent built from text gives the expected header value; a default one, as in the next line,
// demands that the header is not sent.
const auto bearerK = QPair<QByteArray, Absent>{"Authorization", "Bearer k"};
const auto noAuthorization = QPair<QByteArray, Absent>{"Authorization", Absent()};

} // namespace

// The chat road: stream() of each client, so that every request rewrite of a
// vendor applies, and the model the reply is filed under.
TEST(VendorRequests, ChatOfEveryClientClass)
{
    const QList<Absent> none;
    // The rows differ in what a vendor changes on the way out; what the requests have in common is
    // checked once in the loop below. Sent and reply model are separate columns because a client
    // may translate the name in one direction or in both.
    const struct Row {
        const char *name;
        // A factory instead of a finished client, because the base URL depends on the origin of a
        // server that the loop creates only when it reaches the row.
        Make make;
        const char *model;
        // With none, Nvidia must send thinking as false and OpenRouter must switch reasoning off.
        // Groq is given low and must send neither a reasoning nor a thinking member.
        std::optional<Effort> effort;
        // A trailing slash in the base must not be doubled: the gateway base "/v1/acct/gw/" gives
        // "/v1/acct/gw/openai/v1/chat/completions". For Azure the path carries the deployment,
        // "prod-chat" for "gpt-4o", or without deployments the name with its dot removed,
        // "gpt-35-turbo" for "gpt-3.5-turbo".
        QByteArray path;
        // Compared exactly, so an empty value means that no query may be sent. In this table only
        // Azure has one, its api-version.
        QByteArray query;
        // Only the headers named here are checked. Azure carries the key in "api-key" and must
        // leave Authorization out.
        QList<QPair<QByteArray, Absent>> headers;
        Json bodyPart; // members the body holds besides the common ones
        // Listing "stream_options" here, as Poe does, also switches off the check in the loop that
        // otherwise requires it.
        QStringList absentKeys;
        // What the body names. Volcano looks up "chat-pro" in its map and sends the key "ep-1".
        // OpenRouter turns "claude-sonnet-4-5" into "anthropic/claude-sonnet-4.5" and adds
        // ":thinking" for high effort, but not for none. Azure keeps the model name here although
        // its path names the deployment.
        const char *sentModel;
        // What the reply is filed under. Volcano returns to the requested "chat-pro", while
        // OpenRouter keeps the qualified id it sent.
        const char *replyModel;
    } rows[] = {
        {"Azure, a deployment of the model",
         made<AzureOpenAIClient>(key, at(""), fixed(QList<AzureDeployment>{{QStringLiteral("prod-chat"), QStringLiteral("gpt-4o")}}),
                                 fixed(std::optional<QString>())),
         "gpt-4o", std::nullopt, "/openai/deployments/prod-chat/chat/completions", "api-version=2025-03-01-preview",
         {{"api-key", "k"}, noAuthorization}, Json::object(), {}, "gpt-4o", "gpt-4o"},
        {"Azure, no deployments: the normalized name",
         made<AzureOpenAIClient>(key, at("/"), fixed(QList<AzureDeployment>()), fixed(std::optional<QString>())),
         "gpt-3.5-turbo", std::nullopt, "/openai/deployments/gpt-35-turbo/chat/completions",
         "api-version=2025-03-01-preview", {{"api-key", "k"}}, Json::object(), {}, "gpt-3.5-turbo", "gpt-3.5-turbo"},
        {"Groq", made<GroqClient>(key, noModels, at("/openai/v1")), "llama-3.1-8b-instant", Effort::low,
         "/openai/v1/chat/completions", "", {bearerK}, Json::object(), {"reasoning", "thinking"}, "llama-3.1-8b-instant",
         "llama-3.1-8b-instant"},
        {"DeepSeek without a path", made<DeepSeekClient>(key, at("")), "deepseek-chat", std::nullopt, "/chat/completions", "",
         {bearerK}, Json::object(), {}, "deepseek-chat", "deepseek-chat"},
        {"Moonshot", made<MoonshotClient>(key, noModels, at("/v1")), "kimi-k2", std::nullopt, "/v1/chat/completions", "",
         {bearerK}, Json::object(), {}, "kimi-k2", "kimi-k2"},
        {"Qwen", made<QwenClient>(key, noModels, at("/compatible-mode/v1")), "qwen3-max", std::nullopt,
         "/compatible-mode/v1/chat/completions", "", {bearerK}, Json::object(), {}, "qwen3-max", "qwen3-max"},
        {"Zhipu", made<ZhipuClient>(key, noModels, at("/api/paas/v4")), "glm-4.6", std::nullopt,
         "/api/paas/v4/chat/completions", "", {bearerK}, Json::object(), {}, "glm-4.6", "glm-4.6"},
        {"Yi", made<YiClient>(key, at("/v1")), "yi-lightning", std::nullopt, "/v1/chat/completions", "", {bearerK},
         Json::object(), {}, "yi-lightning", "yi-lightning"},
        {"xAI", made<XaiClient>(key, noModels, at("/v1")), "grok-3", std::nullopt, "/v1/chat/completions", "", {bearerK},
         Json::object(), {}, "grok-3", "grok-3"},
        {"SiliconFlow", made<SiliconFlowClient>(key, noModels, at("/v1")), "Qwen/Qwen2.5-7B-Instruct", std::nullopt,
         "/v1/chat/completions", "", {bearerK}, Json::object(), {}, "Qwen/Qwen2.5-7B-Instruct", "Qwen/Qwen2.5-7B-Instruct"},
        {"Volcano Bots", made<VolcanoBotsClient>(key, noModels, at("/api/v3/bots")), "bot-1", std::nullopt,
         "/api/v3/bots/chat/completions", "", {bearerK}, Json::object(), {}, "bot-1", "bot-1"},
        {"Volcano sends the endpoint id and files the reply under the model name",
         made<VolcanoClient>(key, fixed(QMap<QString, QString>{{QStringLiteral("ep-1"), QStringLiteral("chat-pro")}}),
                             at("/api/v3")),
         "chat-pro", std::nullopt, "/api/v3/chat/completions", "", {bearerK}, Json::object(), {}, "ep-1", "chat-pro"},
        {"Volcano, a model the mapping lacks goes unchanged",
         made<VolcanoClient>(key, fixed(QMap<QString, QString>{{QStringLiteral("ep-1"), QStringLiteral("chat-pro")}}),
                             at("/api/v3")),
         "other", std::nullopt, "/api/v3/chat/completions", "", {bearerK}, Json::object(), {}, "other", "other"},
        {"Cloudflare gateway", made<CloudflareGatewayClient>(key, at("/v1/acct/gw/"), fixed(std::optional<QString>())),
         "gpt-4o", std::nullopt, "/v1/acct/gw/openai/v1/chat/completions", "", {bearerK}, Json::object(), {}, "gpt-4o",
         "gpt-4o"},
        {"Nvidia turns thinking off its own way", made<NvidiaClient>(key, noModels, at("/v1")), "nvidia/nemotron",
         Effort::none, "/v1/chat/completions", "", {bearerK},
         Json::parse(R"({"chat_template_kwargs":{"thinking":false}})"), {}, "nvidia/nemotron", "nvidia/nemotron"},
        {"Poe drops the stream options", made<PoeClient>(key, noModels, at("/v1")), "Gemini-2.5-Flash-Lite", std::nullopt,
         "/v1/chat/completions", "", {bearerK}, Json::object(), {"stream_options"}, "Gemini-2.5-Flash-Lite",
         "Gemini-2.5-Flash-Lite"},
        {"OpenRouter qualifies the id and names the application",
         made<OpenRouterClient>(key, noModels, at("/api/v1"), at("/api/v1")), "claude-sonnet-4-5", Effort::high,
         "/api/v1/chat/completions", "",
         {bearerK, {"HTTP-Referer", "https://velmora.app"}, {"X-Title", "Velmora"}},
         Json::parse(R"({"reasoning":{"effort":"high","enabled":true}})"), {}, "anthropic/claude-sonnet-4.5:thinking",
         "anthropic/claude-sonnet-4.5:thinking"},
        {"OpenRouter, no reasoning asked: no thinking variant",
         made<OpenRouterClient>(key, noModels, at("/api/v1"), at("/api/v1")), "claude-sonnet-4-5", Effort::none,
         "/api/v1/chat/completions", "", {bearerK},
         Json::parse(R"({"reasoning":{"effort":"none","enabled":false}})"), {}, "anthropic/claude-sonnet-4.5",
         "anthropic/claude-sonnet-4.5"},
        {"Ollama sends no credential", made<OllamaClient>(at("/"), fixed(std::optional<QString>())), "llama3:8b",
         std::nullopt, "/v1/chat/completions", "", {noAuthorization}, Json::object(), {}, "llama3:8b", "llama3:8b"},
        {"GitHub Models under /inference", made<GitHubModelsClient>(key, noModels, at("")), "gpt-4o-mini", std::nullopt,
         "/inference/chat/completions", "", {bearerK}, Json::object(), {}, "gpt-4o-mini", "gpt-4o-mini"},
        {"Mistral", made<MistralClient>(key, at("/v1"), at("/v1")), "mistral-small-latest", std::nullopt,
         "/v1/chat/completions", "", {bearerK}, Json::object(), {}, "mistral-small-latest", "mistral-small-latest"},
        {"Cloud, a model it relays as chat completions",
         made<CloudLLMClient>(fixed(std::optional<QString>(QStringLiteral("tok"))), at("/1.1"), at("")), "deepseek-reasoner",
         Effort::high, "/1.1/chat/completions", "",
         {{"Authorization", "Bearer tok"}, {"Connection", "keep-alive"},
          {"Accept-Language", QLocale().name().toUtf8()}},
         Json::parse(R"({"thinking_effort":"high"})"), {}, "deepseek-reasoner", "deepseek-reasoner"},
        {"Cloud without a token, a search-preview GPT model",
         made<CloudLLMClient>(fixed(std::optional<QString>()), at("/1.1"), at("")), "gpt-4o-search-preview", std::nullopt,
         "/1.1/chat/completions", "", {noAuthorization, {"Connection", "keep-alive"}}, Json::object(), {},
         "gpt-4o-search-preview", "gpt-4o-search-preview"},
    };
    // A fresh server for each row keeps the request count and the recorded request free of traces
    // from earlier rows.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        // The answer is queued before the client is called. Its single chunk carries both the text
        // and the stop reason, and the client must still report them as four separate events.
        server.enqueue(sseScript(sseBody({chunk(R"("content":"ok")", "stop")})));
        const auto client = row.make(originOf(server));
        const Reply reply = await(readReply(client->stream(chatRequest(row.model, row.effort))));
        // An ASSERT leaves the test function, so rows after a failed call do not run. The message
        // is evaluated only on failure, hence errorMessage is never handed the null pointer of a
        // good reply.
        ASSERT_FALSE(reply.failure) << errorMessage(reply.failure).toStdString();
        EXPECT_EQ(reply.events, QStringList({"textStart 0", "textDelta 0 ok", "textEnd 0", "done stop"}));
        EXPECT_EQ(reply.model, QString::fromUtf8(row.replyModel));

        // Exactly one request also rules out retries and extra lookups, and it protects the at(0)
        // that follows.
        ASSERT_EQ(server.requestCount(), 1);
        const RecordedRequest sent = server.requests().at(0);
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, row.path);
        EXPECT_EQ(sent.query, row.query);
        // The helper returns the header's values as a list, so a one-element expectation fails on
        // a repeated header as well as on a missing one.
        EXPECT_EQ(valuesOf(sent, "Content-Type"), QList<QByteArray>{"application/json"}) << "once, also for the cloud";
        EXPECT_EQ(valuesOf(sent, "Accept"), QList<QByteArray>{"text/event-stream"});
        expectHeaders(sent, row.headers);
        const Json body = bodyOf(sent);
        EXPECT_EQ(body.at("model"), row.sentModel);
        EXPECT_EQ(body.at("stream"), true);
        // The limit of 100 set in chatRequest.
        EXPECT_EQ(body.at("max_tokens"), 100);
        EXPECT_EQ(body.at("messages"), Json::parse(R"([{"role":"user","content":"hi"}])"));
        // Skipped for a row that lists the key as absent, because there is then no member to
        // compare.
        if (!row.absentKeys.contains(QStringLiteral("stream_options"))) {
            EXPECT_EQ(body.at("stream_options"), Json::parse(R"({"include_usage":true})"));
        }
        // A partial comparison: the body may hold more than the listed members, but a listed one
        // must match as a whole. A missing member reads as a null Json and so shows up as a
        // difference.
        for (const auto &[k, value] : row.bodyPart.items())
            EXPECT_EQ(body.value(k, Json()), value) << k;
        // The key itself must be missing; a member present with the value null would fail here
        // too.
        for (const auto &absent : row.absentKeys)
            EXPECT_FALSE(body.contains(absent.toStdString())) << absent.toStdString();
    }
}

// The models that cannot stream take the whole-reply road in every client,
// also behind a vendor prefix the client adds itself.
TEST(VendorRequests, ModelsThatCannotStreamAskForTheWholeReply)
{
    // One complete chat completion instead of server-sent events. It is queued twice, once for
    // each client below.
    const QByteArray whole = R"({"id":"c","object":"chat.completion","created":1,"model":"o3-mini",)"
                             R"("choices":[{"index":0,"message":{"role":"assistant","content":"ok"},"finish_reason":"stop"}]})";
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, whole));
    server.enqueue(HttpScript::json(200, whole));
    OpenRouterClient router(QStringLiteral("k"), {}, originOf(server) + QStringLiteral("/api/v1"));
    // The deployment is called "reasoner" but serves "o1", so the path checked at the end shows
    // that the lookup by model also works on this road.
    AzureOpenAIClient azure(QStringLiteral("k"), originOf(server), {{QStringLiteral("reasoner"), QStringLiteral("o1")}});
    // Both clients are called through their common base class, so the same loop drives them. The
    // order matters, as the recorded requests are told apart by position.
    const std::pair<OpenAICompatibleCompletion *, const char *> calls[] = {{&router, "o3-mini"}, {&azure, "o1"}};
    for (const auto &[client, model] : calls) {
        const Reply reply = await(readReply(client->stream(chatRequest(model, std::nullopt))));
        ASSERT_FALSE(reply.failure) << errorMessage(reply.failure).toStdString();
        // The whole reply must be replayed as the same four events a streamed one gives, so a
        // reader of the stream cannot tell the two roads apart.
        EXPECT_EQ(reply.events, QStringList({"textStart 0", "textDelta 0 ok", "textEnd 0", "done stop"}));
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2);
    // The caller asked for "o3-mini"; the client added "openai/" and the request still went out
    // with stream set to false.
    EXPECT_EQ(bodyOf(requests[0]).at("model"), "openai/o3-mini");
    EXPECT_EQ(bodyOf(requests[0]).at("stream"), false);
    EXPECT_EQ(requests[1].path, "/openai/deployments/reasoner/chat/completions");
    EXPECT_EQ(bodyOf(requests[1]).at("stream"), false);
    // Only excludes the event-stream type; which value is sent instead, if there is one, is left
    // open.
    EXPECT_NE(valuesOf(requests[1], "Accept"), QList<QByteArray>{"text/event-stream"});
}

// Model lists and the vendors' own requests: what each asks, with which
// headers, and how it reads the answer.
TEST(VendorRequests, ModelListsAndOwnRequests)
{
    // Vendors answer in different shapes, so each call boils its result down to a list of strings
    // that a single comparison can check.
    const struct Row {
        const char *name;
        // Takes the origin as an argument because the client can be built only after the row's
        // server exists.
        std::function<QCoro::Task<QStringList>(const QString &origin)> call;
        HttpScript answer;
        QByteArray path;
        QByteArray query;
        // The public catalogue of OpenRouter must carry neither the key nor the "X-Title" that its
        // chat request sends.
        QList<QPair<QByteArray, Absent>> headers;
        // Entries without an id are left out: the three entries of the OpenRouter catalogue give
        // just "a" and "b".
        QStringList expected;
    } rows[] = {
        {"Groq, the shared list", [](const QString &o) { return GroqClient(QStringLiteral("k"), {}, o + "/openai/v1").fetchModels(); },
         HttpScript::json(200, R"({"object":"list","data":[{"id":"a"},{"id":"b"}]})"), "/openai/v1/models", "", {bearerK},
         {"a", "b"}},
        {"Poe, the shared list", [](const QString &o) { return PoeClient(QStringLiteral("k"), {}, o + "/v1").fetchModels(); },
         HttpScript::json(200, R"({"data":[{"id":"Claude-Sonnet-4"}]})"), "/v1/models", "", {bearerK}, {"Claude-Sonnet-4"}},
        {"Ollama, the compatible list without a key",
         [](const QString &o) { return OllamaClient(o).fetchModels(); },
         HttpScript::json(200, R"({"object":"list","data":[{"id":"llama3:8b","object":"model"}]})"), "/v1/models", "",
         {noAuthorization}, {"llama3:8b"}},
        {"GitHub Models, a bare catalogue list",
         [](const QString &o) { return GitHubModelsClient(QStringLiteral("k"), {}, o).fetchModels(); },
         HttpScript::json(200, R"([{"id":"a","name":"x"},{"id":"b"}])"), "/catalog/models", "", {bearerK}, {"a", "b"}},
        {"OpenRouter, the public catalogue without the key",
         [](const QString &o) { return OpenRouterClient(QStringLiteral("k"), {}, QStringLiteral("https://unused.example"), o + "/api/v1").fetchModels(); },
         HttpScript::json(200, R"({"data":[{"id":"a"},{"name":"x"},{"id":"b"}]})"), "/api/v1/models", "",
         {noAuthorization, {"X-Title", Absent()}}, {"a", "b"}},
        {"Azure, the deployment listing",
         [](const QString &o) -> QCoro::Task<QStringList> {
             // A local of the coroutine, so it lives in the frame until the awaited listing has
             // arrived.
             const AzureOpenAIClient client(QStringLiteral("k"), o);
             const auto listing = co_await client.listDeployments();
             QStringList ids;
             // Id and model are joined into one text, "prod=gpt-4o", so that a swap of the two
             // would be noticed.
             for (const auto &d : listing.data)
                 ids.append(d.id + QLatin1Char('=') + d.model);
             co_return ids;
         },
         HttpScript::json(200, R"({"data":[{"id":"prod","model":"gpt-4o","object":"deployment"}],"object":"list"})"),
         "/openai/deployments", "api-version=2022-12-01", {{"api-key", "k"}, {"Content-Type", "application/json"}, noAuthorization},
         {"prod=gpt-4o"}},
        {"Ollama, the installed models",
         [](const QString &o) -> QCoro::Task<QStringList> {
             // The base ends in a slash, yet the path must be "/api/tags" with no doubled slash.
             const OllamaClient client(o + "/");
             const auto installed = co_await client.fetchInstalledModels();
             QStringList names;
             // Uses the model tag and not the name, which the answer deliberately sets to a
             // different "q", and adds a value from the nested details: "qwen3:4b 4B".
             for (const auto &m : installed.models)
                 names.append(m.model + QLatin1Char(' ') + m.details.parameterSize);
             co_return names;
         },
         HttpScript::json(200, R"({"models":[{"name":"q","model":"qwen3:4b","modified_at":"t","size":1,"digest":"d",)"
                               R"("details":{"parent_model":"","format":"gguf","family":"qwen3","parameter_size":"4B",)"
                               R"("quantization_level":"Q4_K_M"}}]})"),
         "/api/tags", "", {noAuthorization}, {"qwen3:4b 4B"}},
        {"Mistral, the connection test lists models",
         [](const QString &o) -> QCoro::Task<QStringList> {
             // The chat base points to another host, so the request reaches the server only if the
             // test uses the second base, the one for models.
             MistralClient client(QStringLiteral("k"), QStringLiteral("https://unused.example/v1"), o + "/v1");
             // The model name plays no part: "any" is not in the returned list and the test still
             // succeeds.
             const auto result = co_await client.test(QStringLiteral("any"));
             // On failure the client's message takes the place of "ok", so the mismatch itself
             // tells what went wrong.
             co_return QStringList{result.success ? QStringLiteral("ok") : result.message};
         },
         HttpScript::json(200, R"({"object":"list","data":[{"id":"mistral-small-latest","object":"model"}]})"), "/v1/models",
         "", {bearerK}, {"ok"}},
        {"OpenAI, its own request under a custom domain typed with the scheme in capitals",
         [](const QString &o) -> QCoro::Task<QStringList> {
             const OpenAIClient client(QStringLiteral("k"), QStringLiteral("HTTP") + o.mid(4));
             const auto result = co_await client.checkAPIKey();
             co_return QStringList{result.success ? QStringLiteral("ok") : result.message};
         },
         HttpScript::json(200, R"({"object":"list","data":[{"id":"gpt-4o","object":"model"}]})"), "/v1/models", "",
         {bearerK}, {"ok"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        server.enqueue(row.answer);
        // The origin is a temporary passed by reference into the coroutines. It lives until this
        // full expression ends, which is after await has returned, so they may read it throughout.
        EXPECT_EQ(await(row.call(originOf(server))), row.expected);
        ASSERT_EQ(server.requestCount(), 1);
        const RecordedRequest sent = server.requests().at(0);
        // These are plain reads for every row, the connection tests included.
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.path, row.path);
        EXPECT_EQ(sent.query, row.query);
        expectHeaders(sent, row.headers);
    }

    // These list nothing and ask nobody.
    ScriptedHttpServer server;
    // No answer is queued on this server; it serves to count requests that should not happen.
    const QString o = originOf(server);
    // Mistral is in this group although its connection test does read a model list: fetchModels()
    // still gives nothing.
    std::shared_ptr<LLMClient> silent[] = {
        std::make_shared<DeepSeekClient>(QStringLiteral("k"), o),
        std::make_shared<YiClient>(QStringLiteral("k"), o),
        std::make_shared<SiliconFlowClient>(QStringLiteral("k"), QStringList(), o),
        std::make_shared<VolcanoBotsClient>(QStringLiteral("k"), QStringList(), o),
        std::make_shared<VolcanoClient>(QStringLiteral("k"), QMap<QString, QString>(), o),
        std::make_shared<MistralClient>(QStringLiteral("k"), o, o),
        std::make_shared<AzureOpenAIClient>(QStringLiteral("k"), o),
        std::make_shared<CloudLLMClient>(QStringLiteral("t"), o + QStringLiteral("/1.1"), o),
        std::make_shared<CloudflareGatewayClient>(QStringLiteral("k"), o),
    };
    // The two calls must agree: a client that returns no models also says through listsModels()
    // that it does not list them.
    for (const auto &client : silent) {
        EXPECT_TRUE(await(client->fetchModels()).isEmpty()) << client->name().toStdString();
        EXPECT_FALSE(client->listsModels()) << client->name().toStdString();
    }
    // Checked after the loop, so a request by any of the clients above would be counted.
    EXPECT_EQ(server.requestCount(), 0);
}

// The cloud's own image request goes to its image base, whatever the chat base.
TEST(VendorRequests, CloudImageRequest)
{
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, R"({"image_data":["aGk=","aG8="]})"));
    // The chat base names a different host, so a request built from it would never reach this
    // server.
    const CloudLLMClient client(QStringLiteral("tok"), QStringLiteral("https://elsewhere.example/1.1"), originOf(server));
    const ImageResponse answer = await(client.requestImages(
        {QStringLiteral("grok-imagine-image"), QStringLiteral("a cat"), QString(), 1024, 1024, 1, std::nullopt, std::nullopt}));
    // The image strings come back exactly as received; the client does not decode them.
    EXPECT_EQ(answer.image_data, (QList<QString>{"aGk=", "aG8="}));
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.method, "POST");
    // The image base is the bare origin, so the client itself adds "/1/images/generations".
    EXPECT_EQ(sent.path, "/1/images/generations");
    // Connection and Accept-Language belong to the cloud's chat requests and must not leak into
    // this one.
    expectHeaders(sent, {{"Authorization", "Bearer tok"}, {"Connection", Absent()}, {"Accept-Language", Absent()}});
    // The null negative prompt arrives as an empty string, and the two unset sections add no
    // members.
    EXPECT_EQ(bodyOf(sent), Json::parse(R"({"model":"grok-imagine-image","prompt":"a cat","negativePrompt":"",)"
                                        R"("width":1024,"height":1024,"num":1})"));
}

// Volcano checks a connection with the first endpoint id of its mapping, sent
// as it is; without a mapping it has nothing to check and asks nobody.
TEST(VendorRequests, VolcanoConnectionTest)
{
    ScriptedHttpServer server;
    server.enqueue(sseScript(sseBody({chunk(R"("content":"hi")", "stop")})));
    // The map is written with "ep-b" first, but QMap iterates in ascending key order, so "ep-a" is
    // its first entry.
    VolcanoClient volcano(QStringLiteral("k"), {{QStringLiteral("ep-b"), QStringLiteral("chat-b")}, {QStringLiteral("ep-a"), QStringLiteral("chat-a")}},
                          originOf(server) + QStringLiteral("/api/v3"));
    // The argument maps to "ep-b", yet the body must name "ep-a": the given model does not decide
    // which endpoint is checked. A success carries an empty message.
    EXPECT_EQ(await(volcano.test(QStringLiteral("chat-b"))), (LLMClient::TestResult{true, QString()}));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(bodyOf(server.requests().at(0)).at("model"), "ep-a") << "the first entry in key order, not mapped again";

    VolcanoClient empty(QStringLiteral("k"), {}, originOf(server));
    EXPECT_EQ(await(empty.test(QStringLiteral("chat-b"))), (LLMClient::TestResult{false, QStringLiteral("No available model")}));
    // Still the one request from before, so the client without a mapping gave its answer without
    // the network.
    EXPECT_EQ(server.requestCount(), 1);

    server.enqueue(HttpScript::json(401, R"({"error":{"code":"AuthenticationError","message":"bad key"}})"));
    // The message is put together from the code and the message of the error body. The empty model
    // name does no harm, since the endpoint comes from the mapping.
    EXPECT_EQ(await(volcano.test(QString())), (LLMClient::TestResult{false, QStringLiteral("Error AuthenticationError: bad key")}));
}

// A Claude model of the cloud speaks the Claude protocol under the cloud's
// "/claude/v1", with the token as a bearer key.
TEST(VendorRequests, CloudClaudeRoute)
{
    // A complete message in the order of the Claude protocol: start, one text block opened, filled
    // and closed, then the stop reason and the end. The line breaks stand in ordinary literals
    // because a raw string would keep the backslashes as text; the blank line they make ends each
    // event.
    const QByteArray claudeReply =
        "event: message_start\n"
        R"(data: {"type":"message_start","message":{"id":"m1","type":"message","role":"assistant","model":"claude-sonnet-4-5",)"
        R"("content":[],"usage":{"input_tokens":5,"output_tokens":1}}})" "\n\n"
        "event: content_block_start\n"
        R"(data: {"type":"content_block_start","index":0,"content_block":{"type":"text","text":""}})" "\n\n"
        "event: content_block_delta\n"
        R"(data: {"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"ok"}})" "\n\n"
        "event: content_block_stop\n"
        R"(data: {"type":"content_block_stop","index":0})" "\n\n"
        "event: message_delta\n"
        R"(data: {"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":2}})" "\n\n"
        "event: message_stop\n"
        R"(data: {"type":"message_stop"})" "\n\n";
    ScriptedHttpServer server;
    server.enqueue(sseScript(claudeReply));
    // The base ends in "/1.1", but the expected path starts at the root of the host, so the Claude
    // route replaces that part instead of extending it.
    CloudLLMClient cloud(QStringLiteral("tok"), originOf(server) + QStringLiteral("/1.1"));
    // Nothing but the model name selects the protocol; the request is built like the others.
    const Reply reply = await(readReply(cloud.stream(chatRequest("claude-sonnet-4-5", std::nullopt))));
    ASSERT_FALSE(reply.failure) << errorMessage(reply.failure).toStdString();
    // Looks for the text event alone, leaving the rest of the sequence open. On failure the events
    // are printed joined by bars.
    EXPECT_TRUE(reply.events.contains(QStringLiteral("textDelta 0 ok"))) << reply.events.join(u'|').toStdString();
    EXPECT_EQ(reply.model, QStringLiteral("claude-sonnet-4-5"));
    const RecordedRequest sent = server.requests().at(0);
    EXPECT_EQ(sent.path, "/claude/v1/messages");
    // The protocol's usual "x-api-key" must be missing, so that the token travels in one header
    // only.
    expectHeaders(sent, {{"Authorization", "Bearer tok"}, {"x-api-key", Absent()}});
    EXPECT_EQ(bodyOf(sent).at("model"), "claude-sonnet-4-5");
}

// A GPT model of the cloud speaks the Responses protocol under the cloud's
// "/openai/v1", with the token as a bearer key.
TEST(VendorRequests, CloudResponsesRoute)
{
    // Frames one server-sent event: its name, its data on a single line, and the blank line that
    // ends it.
    const auto event = [](const char *name, const QByteArray &data) { return QByteArray("event: ") + name + "\ndata: " + data + "\n\n"; };
    const QByteArray part = R"({"item_id":"m","output_index":0,"content_index":0,"part":{"type":"output_text","text":""}})";
    // The final response has an empty output, so the text "ok" can come only from the delta event.
    const QByteArray answer =
        event("response.created", R"({"response":{"id":"r","object":"response","status":"in_progress","output":[]}})")
        + event("response.content_part.added", part)
        + event("response.output_text.delta", R"({"item_id":"m","output_index":0,"content_index":0,"delta":"ok"})")
        + event("response.completed", R"({"response":{"id":"r","object":"response","status":"completed","output":[]}})");
    ScriptedHttpServer server;
    server.enqueue(sseScript(answer));
    CloudLLMClient cloud(QStringLiteral("tok"), originOf(server) + QStringLiteral("/1.1"));
    // Plain "gpt-4o" takes this route, whereas "gpt-4o-search-preview" in the chat table stays on
    // the cloud's own "/1.1/chat/completions".
    const Reply reply = await(readReply(cloud.stream(chatRequest("gpt-4o", std::nullopt))));
    ASSERT_FALSE(reply.failure) << errorMessage(reply.failure).toStdString();
    EXPECT_TRUE(reply.events.contains(QStringLiteral("textDelta 0 ok"))) << reply.events.join(u'|').toStdString();
    const RecordedRequest sent = server.requests().at(0);
    // As on the Claude route, the "/1.1" of the base does not appear in the path.
    EXPECT_EQ(sent.path, "/openai/v1/responses");
    expectHeaders(sent, {{"Authorization", "Bearer tok"}});
    EXPECT_EQ(bodyOf(sent).at("model"), "gpt-4o");
}

// A Gemini model of the cloud speaks the Gemini protocol under the cloud's
// "/gemini", with the token as a bearer key instead of a key parameter.
TEST(VendorRequests, CloudGeminiRoute)
{
    ScriptedHttpServer server;
    // One event without a name, holding the text and the finish reason together, is the whole
    // answer.
    server.enqueue(sseScript("data: {\"candidates\":[{\"content\":{\"role\":\"model\",\"parts\":[{\"text\":\"ok\"}]},\"finishReason\":\"STOP\"}]}\n\n"));
    CloudLLMClient cloud(QStringLiteral("tok"), originOf(server) + QStringLiteral("/1.1"));
    const Reply reply = await(readReply(cloud.stream(chatRequest("gemini-2.5-pro", std::nullopt))));
    ASSERT_FALSE(reply.failure) << errorMessage(reply.failure).toStdString();
    EXPECT_TRUE(reply.events.contains(QStringLiteral("textDelta 0 ok"))) << reply.events.join(u'|').toStdString();
    const RecordedRequest sent = server.requests().at(0);
    // Gemini names the model in the path, followed by the method after a colon, so the path is
    // where this test checks the model.
    EXPECT_EQ(sent.path, "/gemini/v1beta/models/gemini-2.5-pro:streamGenerateContent");
    // Besides the key parameter, the protocol's own key header must be missing too.
    expectHeaders(sent, {{"Authorization", "Bearer tok"}, {"x-goog-api-key", Absent()}});
    // Searches the whole query for "key=", so other parameters are allowed.
    EXPECT_FALSE(sent.query.contains("key=")) << sent.query.toStdString();
    // The user's "hi" is found in the Gemini layout, as the text of the first part of the first
    // content, which shows that the chat message was converted.
    EXPECT_EQ(bodyOf(sent).at("contents").at(0).at("parts").at(0).at("text"), "hi");
}
