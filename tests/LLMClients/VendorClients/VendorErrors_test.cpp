// How each vendor's refusals reach the user: its error bodies for a wrong key,
// a rate limit or an exhausted quota, its gateway pages, and the failures of
// its own listings and connection tests, each as the text the user sees.
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "LLMClients/VendorClients/CloudLLMClient.h"
#include "LLMClients/VendorClients/DeepSeekClient.h"
#include "LLMClients/VendorClients/GitHubModelsClient.h"
#include "LLMClients/VendorClients/GroqClient.h"
#include "LLMClients/VendorClients/MistralClient.h"
#include "LLMClients/VendorClients/MoonshotClient.h"
#include "LLMClients/VendorClients/NvidiaClient.h"
#include "LLMClients/VendorClients/OllamaClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"
#include "LLMClients/VendorClients/QwenClient.h"
#include "LLMClients/VendorClients/SiliconFlowClient.h"
#include "LLMClients/VendorClients/VendorTestSupport.h"
#include "LLMClients/VendorClients/VolcanoClient.h"
#include "LLMClients/VendorClients/XaiClient.h"
#include "LLMClients/VendorClients/ZhipuClient.h"

using namespace velmora;
using namespace velmora::test;

namespace {


// Turns a call that is expected to throw into one that yields its error text, so that it fits the
// table of listings beside calls that return a message. The task is taken by value and so stays
// alive in the coroutine frame while it is awaited.
template<typename T>
QCoro::Task<QString> failureOf(QCoro::Task<T> call)
{
    try {
        // Awaiting rethrows the task's exception here, inside the try block. The result is
        // dropped, which lets the helper take a task of any type, and the move is needed because a
        // QCoro task cannot be copied.
        co_await std::move(call);
    } catch (const std::exception &e) {
        co_return errorMessage(e);
    }
    // A call that unexpectedly succeeds yields this text, which matches no expected row, so the
    // comparison fails with a readable reason.
    co_return QStringLiteral("(no failure)");
}

} // namespace

// Pins down how the shape of a body decides the text. An error object gives "Error code: message",
// or "Error: message" when it has no code. Other bodies give "Unexpected http code N" and then, on
// a new line, the body, or just its "message" when there is a flat one, as for Mistral. An HTML
// page is left out, and the status's own phrase stands in its place.
TEST(VendorErrors, RefusedChatsSayWhatTheVendorSaid)
{
    // A code reads the same whether it is a JSON string, as Azure's "429", or a number, as
    // OpenRouter's 402. When OpenRouter wraps another provider's error in metadata.raw, the inner
    // message replaces the outer one and the outer code 429 is dropped, giving "Error: Rate
    // limited by the upstream provider".
    const struct Row {
        const char *name;
        Make make;
        const char *model;
        // The Groq rate-limit answer uses the raw string delimiter j because its message ends in
        // (TPM)", and a parenthesis followed by a quote would close an ordinary raw string.
        HttpScript answer;
        // The full text is compared, so spacing counts: the Qwen row keeps the blank that ends the
        // vendor's message.
        const char *text;
    } rows[] = {
        {"Groq, a wrong key", made<GroqClient>(key, noModels, at("/openai/v1")), "gemma-7b-it",
         HttpScript::json(401, R"({"error":{"message":"Invalid API Key","type":"invalid_request_error","code":"invalid_api_key"}})"),
         "Error invalid_api_key: Invalid API Key"},
        {"Groq, a rate limit", made<GroqClient>(key, noModels, at("/openai/v1")), "gemma-7b-it",
         HttpScript::json(429, R"j({"error":{"message":"Rate limit reached for model `gemma-7b-it` on tokens per minute (TPM)",)j"
                               R"j("type":"tokens","code":"rate_limit_exceeded"}})j",
                          {{"Retry-After", "7"}}),
         "Error rate_limit_exceeded: Rate limit reached for model `gemma-7b-it` on tokens per minute (TPM)"},
        {"DeepSeek, no balance", made<DeepSeekClient>(key, at("")), "deepseek-chat",
         HttpScript::json(402, R"({"error":{"message":"Insufficient Balance","type":"unknown_error","param":null,)"
                               R"("code":"invalid_request_error"}})"),
         "Error invalid_request_error: Insufficient Balance"},
        {"Zhipu, a numeric business code", made<ZhipuClient>(key, noModels, at("/api/paas/v4")), "glm-4.6",
         HttpScript::json(429, R"({"error":{"code":"1113","message":"余额不足或无可用资源包,请充值。"}})"),
         "Error 1113: 余额不足或无可用资源包,请充值。"},
        {"Moonshot, a quota without a code", made<MoonshotClient>(key, noModels, at("/v1")), "kimi-k2",
         HttpScript::json(429, R"({"error":{"message":"Your account is suspended, please check your plan and billing details",)"
                               R"("type":"exceeded_current_quota_error"}})"),
         "Error: Your account is suspended, please check your plan and billing details"},
        {"Qwen, a wrong key", made<QwenClient>(key, noModels, at("/compatible-mode/v1")), "qwen3-max",
         HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided. ","type":"invalid_request_error",)"
                               R"("param":null,"code":"invalid_api_key"}})"),
         "Error invalid_api_key: Incorrect API key provided. "},
        {"Volcano, an endpoint over its rate", made<VolcanoClient>(key, fixed(QMap<QString, QString>()), at("/api/v3")), "ep-1",
         HttpScript::json(429, R"({"error":{"code":"RateLimitExceeded.EndpointRPMExceeded","message":"The request rate has )"
                               R"(exceeded the RPM limit.","param":"","type":"TooManyRequests"}})"),
         "Error RateLimitExceeded.EndpointRPMExceeded: The request rate has exceeded the RPM limit."},
        {"Azure, a token rate limit",
         made<AzureOpenAIClient>(key, at(""), fixed(QList<AzureDeployment>()), fixed(std::optional<QString>())), "gpt-4o",
         HttpScript::json(429, R"({"error":{"code":"429","message":"Requests to the ChatCompletions_Create Operation have )"
                               R"(exceeded token rate limit. Please retry after 6 seconds."}})"),
         "Error 429: Requests to the ChatCompletions_Create Operation have exceeded token rate limit. Please retry after 6 seconds."},
        {"GitHub Models, bad credentials", made<GitHubModelsClient>(key, noModels, at("")), "gpt-4o",
         HttpScript::json(401, R"({"error":{"code":"unauthorized","message":"Bad credentials","details":"Bad credentials"}})"),
         "Error unauthorized: Bad credentials"},
        {"xAI, an error that is a text", made<XaiClient>(key, noModels, at("/v1")), "grok-3",
         HttpScript::json(400, R"({"code":"Client specified an invalid argument","error":"Incorrect API key provided"})"),
         "Unexpected http code 400\n{\"code\":\"Client specified an invalid argument\",\"error\":\"Incorrect API key provided\"}"},
        {"Mistral, a flat body", made<MistralClient>(key, at("/v1"), at("/v1")), "mistral-small-latest",
         HttpScript::json(401, R"({"message":"Unauthorized","request_id":"a1"})"), "Unexpected http code 401\nUnauthorized"},
        {"SiliconFlow, plain text", made<SiliconFlowClient>(key, noModels, at("/v1")), "Qwen/Qwen3-8B",
         HttpScript::text(401, "Invalid token"), "Unexpected http code 401\nInvalid token"},
        {"Nvidia, a problem document", made<NvidiaClient>(key, noModels, at("/v1")), "nvidia/x",
         HttpScript::json(402, R"({"status":402,"title":"Payment Required","detail":"Account has reached its limit"})"),
         "Unexpected http code 402\n{\"status\":402,\"title\":\"Payment Required\",\"detail\":\"Account has reached its limit\"}"},
        {"Ollama, a model not pulled", made<OllamaClient>(at(""), fixed(std::optional<QString>())), "llama9",
         HttpScript::json(404, R"({"error":"model \"llama9\" not found, try pulling it first"})"),
         "Unexpected http code 404\n{\"error\":\"model \\\"llama9\\\" not found, try pulling it first\"}"},
        {"OpenRouter, out of credits", made<OpenRouterClient>(key, noModels, at("/api/v1"), at("/api/v1")), "gpt-4o",
         HttpScript::json(402, R"({"error":{"message":"Insufficient credits. Add more using https://openrouter.ai/credits",)"
                               R"("code":402}})"),
         "Error 402: Insufficient credits. Add more using https://openrouter.ai/credits"},
        {"OpenRouter, the provider behind it refused",
         made<OpenRouterClient>(key, noModels, at("/api/v1"), at("/api/v1")), "gpt-4o",
         HttpScript::json(429, R"({"error":{"message":"Provider returned error","code":429,"metadata":{"raw":)"
                               R"("{\"error\":{\"message\":\"Rate limited by the upstream provider\"}}","provider_name":"P"}}})"),
         "Error: Rate limited by the upstream provider"},
        {"OpenRouter, a gateway page is not shown", made<OpenRouterClient>(key, noModels, at("/api/v1"), at("/api/v1")), "gpt-4o",
         HttpScript::text(502, "<html><body>Bad gateway</body></html>"), "Unexpected http code 502 Bad Gateway"},
        {"Cloud, the quota of the account",
         made<CloudLLMClient>(fixed(std::optional<QString>(QStringLiteral("t"))), at("/1.1"), at("")), "deepseek-chat",
         HttpScript::json(402, R"({"error":{"code":"cloud_insufficient_quota","message":"Your quota is used up"}})"),
         "Error cloud_insufficient_quota: Your quota is used up"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The server is created before the client, whose base URLs are built from its origin, and
        // it is still alive when run() returns.
        ScriptedHttpServer server;
        server.enqueue(row.answer);
        const auto client = row.make(originOf(server));
        const Outcome outcome = run(client->stream(QString::fromUtf8(row.model), {ChatMessage::user(QStringLiteral("hi"))}, 1.0));
        // A refusal that comes as an HTTP status fails the call itself, before there are any
        // events to read.
        EXPECT_TRUE(outcome.failedAtCall);
        // The type is the same for JSON errors, plain text and HTML pages, so callers can catch
        // one exception for any refusal in this table. A failed ASSERT ends the test, and the rows
        // after it do not run.
        ASSERT_TRUE(outcome.failureAs<OpenAIError>()) << outcome.failureText().toStdString();
        // The expected text is decoded as UTF-8 because the Zhipu row holds Chinese characters.
        EXPECT_EQ(outcome.failureText(), QString::fromUtf8(row.text));
    }
}

// A refusal in the middle of a streamed reply ends it with the vendor's error
// after the text before it.
TEST(VendorErrors, AnErrorEventEndsTheReply)
{
    ScriptedHttpServer server;
    // The first chunk has no finish reason, so the text is still open when the error arrives as
    // the second event. That event has the same nested form as the OpenRouter row above, with the
    // provider's own error as a string inside metadata.raw.
    server.enqueue(sseScript(sseBody({chunk(R"("content":"par")"),
                                      R"({"error":{"message":"Provider returned error","code":502,"metadata":{"raw":)"
                                      R"("{\"error\":{\"message\":\"overloaded\"}}"}}})"})));
    OpenRouterClient router(QStringLiteral("k"), {}, originOf(server) + QStringLiteral("/api/v1"));
    const Outcome outcome = run(router.stream(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, 1.0));
    // Unlike in the table above, the call has already succeeded by the time the error comes, so
    // the failure belongs to reading the events.
    EXPECT_FALSE(outcome.failedAtCall);
    EXPECT_EQ(outcome.events.first(), QStringLiteral("textStart 0"));
    // Text received before the error must still reach the caller. Looking for the delta anywhere
    // in the list leaves open what other events surround it.
    EXPECT_TRUE(outcome.events.contains(QStringLiteral("textDelta 0 par")));
    // Only the type is checked here; the wording of a nested provider error is covered by the
    // table of refused chats.
    EXPECT_TRUE(outcome.failureAs<OpenAIError>());
}

// Covers requests other than chats: connection tests, model catalogues and Ollama's installed
// models. Their texts follow rules of their own. A plain 401 body is shown for a SiliconFlow chat,
// for example, but for the Azure listing it gives way to "Unauthorized". An error object that
// arrives with status 200 still counts as a failure, for Azure as for OpenRouter.
TEST(VendorErrors, OwnListingsAndTests)
{
    const struct Row {
        const char *name;
        // Takes the origin late, since the loop creates the server, and brings two styles to one
        // type: test() hands back a result whose message is read with then(), while the fetch
        // calls throw and go through failureOf().
        std::function<QCoro::Task<QString>(const QString &origin)> call;
        HttpScript answer;
        // An empty text stands for success in the rows that use test(), because a passed test
        // carries no message.
        const char *text;
    } rows[] = {
        {"Azure listing: an error body with 200",
         [](const QString &o) { return AzureOpenAIClient(QStringLiteral("k"), o).test(QString()).then([](auto r) { return r.message; }); },
         HttpScript::json(200, R"({"error":{"message":"denied"}})"), "Error: denied"},
        {"Azure listing: a flat body",
         [](const QString &o) { return AzureOpenAIClient(QStringLiteral("k"), o).test(QString()).then([](auto r) { return r.message; }); },
         HttpScript::json(401, R"({"message":"bad key"})"), "Unexpected http code 401\nbad key"},
        {"Azure listing: plain text is not shown",
         [](const QString &o) { return AzureOpenAIClient(QStringLiteral("k"), o).test(QString()).then([](auto r) { return r.message; }); },
         HttpScript::text(401, "nope"), "Unexpected http code 401 Unauthorized"},
        {"Azure listing: a good answer",
         [](const QString &o) { return AzureOpenAIClient(QStringLiteral("k"), o).test(QString()).then([](auto r) { return r.message; }); },
         HttpScript::json(200, R"({"data":[],"object":"list"})"), ""},
        {"Mistral test: a wrong key",
         [](const QString &o) {
             // The same 401 body reads differently in a chat. There the message follows on a new
             // line; here the status phrase follows the code on the same line, and the body is not
             // used.
             return MistralClient(QStringLiteral("k"), o, o).test(QString()).then([](auto r) { return r.message; });
         },
         HttpScript::json(401, R"({"message":"Unauthorized","request_id":"x"})"), "Unexpected http code 401 Unauthorized"},
        {"Mistral test: a list without data passes",
         [](const QString &o) {
             // A reply without "data" is accepted and gives an empty message, so the Mistral test
             // does not insist on a list being there.
             return MistralClient(QStringLiteral("k"), o, o).test(QString()).then([](auto r) { return r.message; });
         },
         HttpScript::json(200, R"({"object":"list"})"), ""},
        {"Mistral test: entries without object fail",
         [](const QString &o) {
             // Entries that are there must be complete, though. The error names the exact place,
             // data[0].object, because the first entry has only an "id".
             return MistralClient(QStringLiteral("k"), o, o).test(QString()).then([](auto r) { return r.message; });
         },
         HttpScript::json(200, R"({"data":[{"id":"m"}]})"),
         "keyNotFound at \"data[0].object\": No value associated with key \"object\"."},
        {"GitHub catalogue: refused",
         [](const QString &o) { return failureOf(GitHubModelsClient(QStringLiteral("k"), {}, o).fetchModels()); },
         HttpScript::json(401, R"({"message":"Bad credentials"})"), "Unexpected http code 401 Unauthorized"},
        {"GitHub catalogue: an object, not a list",
         [](const QString &o) {
             // The catalogue is expected to be a bare array, so an object around it is a decoding
             // failure. It is reported as code 500 even though the server answered 200.
             return failureOf(GitHubModelsClient(QStringLiteral("k"), {}, o).fetchModels()).then([](const QString &text) {
                 // Keeps what stands before the first colon, which drops the decoder's own details
                 // from the comparison. A text with no colon comes through whole, so "(no
                 // failure)" would still show up as a mismatch.
                 return text.section(QLatin1Char(':'), 0, 0);
             });
         },
         HttpScript::json(200, R"({"data":[{"id":"a"}]})"), "Unexpected http code 500\nDecode error"},
        {"OpenRouter catalogue: an error with 200",
         [](const QString &o) { return failureOf(OpenRouterClient(QStringLiteral("k"), {}, o, o).fetchModels()); },
         HttpScript::json(200, R"({"error":{"message":"m"}})"), "Error: m"},
        {"Ollama tags: not found",
         [](const QString &o) { return failureOf(OllamaClient(o).fetchInstalledModels()); }, HttpScript::json(404, "{}"),
         "Unexpected http code 404 Not Found"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a server of its own, declared inside the loop so that it outlives the
        // awaited call and holds just that row's answer.
        ScriptedHttpServer server;
        server.enqueue(row.answer);
        // await() runs the task to its end before the comparison. As this is an EXPECT, one wrong
        // text does not keep the remaining rows from being checked.
        EXPECT_EQ(await(row.call(originOf(server))), QString::fromUtf8(row.text));
    }
}
