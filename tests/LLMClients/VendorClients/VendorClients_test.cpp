// What the OpenAI, OpenAI-compatible and team clients send, captured by the
// scripted server, and their own rules: base URLs, served models, the OpenAI
// key check and credit grants.
#include "LLMClients/VendorClients/VendorTestSupport.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/VelmoraTeamClient.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace velmora;
using namespace velmora::test;

namespace {

// Builds the request that the vendor table and the header-refusal test both send. Its stream flag
// is false, so a recorded body with "stream": true shows that streamingEvents() set the flag
// itself, on a copy of what it was given.
ChatCompletionsRequest fixedRequest()
{
    ChatCompletionsRequest request(QStringLiteral("gpt-4o"), {ChatMessage::user(QStringLiteral("hi"))}, false, 0.5, 100);
    // This goes out as {"include_usage":true} under "stream_options", which the vendor table
    // compares for each of its rows.
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    // The same setting leaves in a different form for each kind of client. For gpt-4o the OpenAI
    // row expects "reasoning_effort":"low", the compatible client at the DeepSeek path expects
    // "thinking":{"type":"disabled"}, and the plain compatible client expects neither member.
    request.thinkingEffort = ChatCompletionsRequest::ThinkingEffort::none;
    return request;
}

} // namespace

// Runs each client against its own scripted server and reads back the recorded request. The rows
// pin down how an empty key is handled: OpenAI and the team client still send "Bearer", while the
// compatible client leaves its key header out. They also fix the prefix rule: with no header name
// given the key goes out as "Bearer k", but under a custom name, even "authorization", it is the
// bare "k".
TEST(VendorRequests, EachClientSendsItsURLHeadersAndBody)
{
    // An unset flag is not the same as false. With a custom domain, unset and true both send the
    // OpenAI key, and only an explicit false holds it back.
    const auto none = fixed(std::optional<bool>());
    const auto noModels = fixed(QStringList());
    const auto noBase = fixed(std::optional<QString>());
    // A row stores a maker instead of a finished client because the server's origin is known only
    // once the loop has created that server. The path is kept apart from the origin for the same
    // reason.
    const struct Row {
        const char *name;
        Make make;
        QByteArray path;
        QList<QPair<QByteArray, Absent>> headers; // the value each must carry; nullopt: not sent
        Json bodyPart;                            // members the body must hold besides the common ones
        QStringList absentKeys;
    } rows[] = {
        {"OpenAI with a base URL",
         made<OpenAIClient>(fixed(QStringLiteral("sk-1")), fixed(std::optional<QString>()), none, noModels, atOptional("/v1")),
         "/v1/chat/completions", {{"Authorization", "Bearer sk-1"}}, Json::parse(R"({"reasoning_effort":"low"})"),
         {"thinking"}},
        {"OpenAI, custom domain, sending the key switched off",
         made<OpenAIClient>(fixed(QStringLiteral("sk-1")), atOptional(""), fixed(std::optional<bool>(false)), noModels, noBase),
         "/v1/chat/completions", {{"Authorization", Absent()}}, Json::object(), {}},
        {"OpenAI, custom domain with a slash, sending the key not said",
         made<OpenAIClient>(fixed(QStringLiteral("sk-1")), atOptional("/"), none, noModels, noBase), "/v1/chat/completions",
         {{"Authorization", "Bearer sk-1"}}, Json::object(), {}},
        {"OpenAI, custom domain, sending the key allowed",
         made<OpenAIClient>(fixed(QStringLiteral("sk-1")), atOptional(""), fixed(std::optional<bool>(true)), noModels, noBase),
         "/v1/chat/completions", {{"Authorization", "Bearer sk-1"}}, Json::object(), {}},
        {"OpenAI with an empty key",
         made<OpenAIClient>(fixed(QString()), fixed(std::optional<QString>()), none, noModels, atOptional("/v1")),
         "/v1/chat/completions", {{"Authorization", "Bearer "}}, Json::object(), {}},
        {"compatible, default header name", made<OpenAICompatibleClient>(at("/api/v1"), fixed(QStringLiteral("k")), fixed(QString()), noModels),
         "/api/v1/chat/completions", {{"Authorization", "Bearer k"}}, Json::object(), {"thinking", "reasoning_effort"}},
        {"compatible, custom header name",
         made<OpenAICompatibleClient>(at("/v1"), fixed(QStringLiteral("k")), fixed(QStringLiteral("x-api-key")), noModels),
         "/v1/chat/completions", {{"x-api-key", "k"}, {"Authorization", Absent()}}, Json::object(), {}},
        {"compatible, a lower-case authorization header is a custom name",
         made<OpenAICompatibleClient>(at("/v1"), fixed(QStringLiteral("k")), fixed(QStringLiteral("authorization")), noModels),
         "/v1/chat/completions", {{"Authorization", "k"}}, Json::object(), {}},
        {"compatible, empty key",
         made<OpenAICompatibleClient>(at("/v1"), fixed(QString()), fixed(QStringLiteral("x-api-key")), noModels),
         "/v1/chat/completions", {{"x-api-key", Absent()}, {"Authorization", Absent()}}, Json::object(), {}},
        {"compatible, a key header named like a fixed one is overruled",
         made<OpenAICompatibleClient>(at("/v1"), fixed(QStringLiteral("k")), fixed(QStringLiteral("Accept")), noModels),
         "/v1/chat/completions", {}, Json::object(), {}},
        {"compatible at a vendor domain that turns thinking off",
         made<OpenAICompatibleClient>(at("/api.deepseek.com/v1"), fixed(QStringLiteral("k")), fixed(QString()), noModels),
         "/api.deepseek.com/v1/chat/completions", {{"Authorization", "Bearer k"}},
         Json::parse(R"({"thinking":{"type":"disabled"}})"), {}},
        {"team server from a domain", made<VelmoraTeamClient>(at(""), fixed(QStringLiteral("tok")), noBase),
         "/v1/chat/completions", {{"Authorization", "Bearer tok"}}, Json::object(), {}},
        {"team server with an empty token", made<VelmoraTeamClient>(at(""), fixed(QString()), noBase),
         "/v1/chat/completions", {{"Authorization", "Bearer "}}, Json::object(), {}},
    };
    // A fresh server for each row keeps the request count at one and stops a reply left over from
    // one row from reaching the next.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        // The reply has to be queued before the client runs. Its single chunk carries both the
        // text "ok" and the finish reason "stop", which is why four events are expected below:
        // start, one delta, end and done.
        server.enqueue(sseScript(sseBody({chunk(R"("content":"ok")", "stop")})));
        const auto client = row.make(originOf(server));
        // The request is kept in a named variable so that its stream flag can be looked at again
        // after the call.
        const ChatCompletionsRequest request = fixedRequest();
        const Outcome outcome = run(client->streamingEvents(request));
        // ASSERT leaves the whole test function, so a row that fails here also keeps the later
        // rows from running. The EXPECT checks report and carry on.
        ASSERT_TRUE(outcome.ok()) << outcome.failureText().toStdString();
        EXPECT_EQ(outcome.events, QStringList({"textStart 0", "textDelta 0 ok", "textEnd 0", "done stop"}));
        EXPECT_FALSE(request.stream) << "the caller's request is not changed";

        // This must hold before at(0) is used. It also fails if the client sent the chat twice.
        ASSERT_EQ(server.requestCount(), 1);
        const RecordedRequest sent = server.requests().at(0);
        EXPECT_EQ(sent.method, "POST");
        EXPECT_EQ(sent.path, row.path);
        EXPECT_EQ(valuesOf(sent, "Content-Type"), QList<QByteArray>{"application/json"});
        // Comparing with a one-element list catches a duplicated header as well as a wrong value.
        // It is the real check for the row whose key header is named "Accept": the key "k" must
        // neither replace the fixed value nor be added beside it.
        EXPECT_EQ(valuesOf(sent, "Accept"), QList<QByteArray>{"text/event-stream"});
        for (const auto &[name, value] : row.headers) {
            // A server drops the white space that ends a value ("Bearer " with an empty key).
            if (value)
                EXPECT_EQ(valuesOf(sent, name), QList<QByteArray>{value->trimmed()}) << name.toStdString();
            else
                EXPECT_TRUE(valuesOf(sent, name).isEmpty()) << name.toStdString();
        }
        const Json body = bodyOf(sent);
        // These members are common to the rows because each one sends the same request. The
        // numbers 0.5 and 100 are the ones given in fixedRequest().
        EXPECT_EQ(body.at("model"), "gpt-4o");
        EXPECT_EQ(body.at("stream"), true);
        EXPECT_EQ(body.at("stream_options"), Json::parse(R"({"include_usage":true})"));
        EXPECT_EQ(body.at("max_tokens"), 100);
        EXPECT_EQ(body.at("temperature"), 0.5);
        // value() falls back to null, so a missing member shows up as a mismatch that names the
        // key instead of an exception. A row with an empty object makes no extra check here.
        for (const auto &[key, value] : row.bodyPart.items())
            EXPECT_EQ(body.value(key, Json()), value) << key;
        // A member set to null would still count as present, so these keys must be left out of the
        // body altogether.
        for (const auto &key : row.absentKeys)
            EXPECT_FALSE(body.contains(key.toStdString())) << key.toStdString();
    }
}

// Asks four clients for their models but expects three requests, since the team client answers
// with an empty list on its own.
TEST(VendorRequests, ModelListsAskWithTheClientsHeadersOnly)
{
    ScriptedHttpServer server;
    // One reply for each client that is expected to ask.
    for (int i = 0; i < 3; ++i)
        server.enqueue(HttpScript::json(200, R"({"data":[{"id":"m1"}]})"));
    // The last argument turns off sending the key to a custom domain, so this client's request
    // must arrive without an Authorization header.
    OpenAIClient openAI(QStringLiteral("sk-1"), originOf(server), false);
    OpenAICompatibleClient custom(originOf(server) + QStringLiteral("/v1"), QStringLiteral("k"), QStringLiteral("X-Key"));
    // With an empty key the header is dropped, not sent with an empty value.
    OpenAICompatibleClient keyless(originOf(server) + QStringLiteral("/v1"), QString());
    VelmoraTeamClient team(originOf(server), QStringLiteral("tok"));
    // Each call is awaited to its end before the next one starts. That fixes the order of the
    // recorded requests, on which the indexes at the end of this test depend.
    EXPECT_EQ(await(openAI.fetchModels()), QStringList{"m1"});
    EXPECT_EQ(await(custom.fetchModels()), QStringList{"m1"});
    EXPECT_EQ(await(keyless.fetchModels()), QStringList{"m1"});
    EXPECT_EQ(await(team.fetchModels()), QStringList());
    ASSERT_EQ(server.requestCount(), 3) << "the team client lists nothing and asks nobody";
    const auto requests = server.requests();
    for (const auto &request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/v1/models");
        // A GET for the list has no body, so no content type goes with it. The key check further
        // down differs: it does send one.
        EXPECT_TRUE(valuesOf(request, "Content-Type").isEmpty());
    }
    // Index 0 is the OpenAI client, 1 the one with the custom header name and 2 the one without a
    // key.
    EXPECT_TRUE(valuesOf(requests[0], "Authorization").isEmpty());
    EXPECT_EQ(valuesOf(requests[1], "X-Key"), QList<QByteArray>{"k"});
    EXPECT_TRUE(valuesOf(requests[2], "Authorization").isEmpty());
}

// A line break inside a header name or value would start a new header line in the request. Such
// input has to end in an InvalidRequest error at the call, with nothing sent.
TEST(VendorRequests, HeadersThatCouldRewriteTheRequestAreRefusedBeforeSending)
{
    ScriptedHttpServer server;
    const QString base = originOf(server) + QStringLiteral("/v1");
    // The four cases are a break in the header name, a CR LF in the key, a lone LF in a key sent
    // under the default header, and a break at the very end of a team token. The last shows that
    // the token is not quietly trimmed.
    std::unique_ptr<OpenAICompatibleCompletion> clients[] = {
        std::make_unique<OpenAICompatibleClient>(base, QStringLiteral("k"), QStringLiteral("X-Key\r\nX-Injected: 1")),
        std::make_unique<OpenAICompatibleClient>(base, QStringLiteral("k\r\nX-Injected: 1"), QStringLiteral("X-Key")),
        std::make_unique<OpenAICompatibleClient>(base, QStringLiteral("k\nX-Injected: 1")),
        std::make_unique<VelmoraTeamClient>(originOf(server), QStringLiteral("tok\r\n")),
    };
    for (const auto &client : clients) {
        const Outcome outcome = run(client->streamingEvents(fixedRequest()));
        // The error has to come from the call itself and not from reading the events afterwards.
        EXPECT_TRUE(outcome.failedAtCall);
        ASSERT_TRUE(outcome.failureAs<HttpError>().has_value()) << outcome.failureText().toStdString();
        // The kind tells a refused header from a failed connection. The optional can be
        // dereferenced here because the ASSERT above has checked it.
        EXPECT_EQ(outcome.failureAs<HttpError>()->kind(), HttpError::Kind::InvalidRequest);
    }
    // Counting connections is stricter than counting requests: the header check must come before
    // the client even opens a socket.
    EXPECT_EQ(server.connectionCount(), 0);
}

// Addresses users type are normalised: a trailing slash or a scheme in capitals
// would otherwise give "//v1" or "https://HTTPS://...".
TEST(VendorClients, BaseURLsFromCustomDomainsAndTeamDomains)
{
    const struct {
        std::optional<QString> customDomain;
        const char *base;
    } openAIRows[] = {
        {std::nullopt, "https://api.openai.com/v1"},
        {QString(), "https://api.openai.com/v1"},
        {QStringLiteral("api.example.org/"), "https://api.example.org/v1"},
        {QStringLiteral("https://proxy.example.org//"), "https://proxy.example.org/v1"},
        {QStringLiteral("http://10.0.0.2:8080"), "http://10.0.0.2:8080/v1"},
        {QStringLiteral("HTTPS://proxy.example.org"), "https://proxy.example.org/v1"},
        {QStringLiteral(" Http://10.0.0.2:8080/ "), "http://10.0.0.2:8080/v1"},
    };
    for (const auto &row : openAIRows)
        EXPECT_EQ(OpenAIClient(QStringLiteral("k"), row.customDomain).baseURL(), QString::fromUtf8(row.base));
    // An explicit base URL wins over the custom domain and is taken as it stands: "given" gets
    // neither a scheme nor "/v1".
    EXPECT_EQ(OpenAIClient(QStringLiteral("k"), QStringLiteral("x.org"), {}, {}, QStringLiteral("given")).baseURL(),
              QStringLiteral("given"));

    // Team domains follow the same rules for scheme, slashes and port, and a scheme in capitals
    // must not be taken for a host name.
    const struct {
        const char *domain;
        const char *base;
    } teamRows[] = {
        {"team.example.org", "https://team.example.org/v1"},
        {"http://10.0.0.5:3000", "http://10.0.0.5:3000/v1"},
        {"team.example.org/", "https://team.example.org/v1"},
        {"HTTP://10.0.0.5:3000//", "http://10.0.0.5:3000/v1"},
    };
    for (const auto &row : teamRows)
        EXPECT_EQ(VelmoraTeamClient(QString::fromUtf8(row.domain), QStringLiteral("t")).baseURL(), QString::fromUtf8(row.base));
}

TEST(VendorClients, ServedModelsAndNames)
{
    // For the OpenAI client the model list adds to the built-in names: the dated model is served
    // here but not by plainOpenAI, and "o1" stays served.
    const OpenAIClient openAI(QStringLiteral("k"), std::nullopt, std::nullopt, {QStringLiteral("gpt-4o-2024-08-06")});
    const OpenAIClient plainOpenAI(QStringLiteral("k"));
    const OpenAICompatibleClient anyGPT(QStringLiteral("https://x"), QStringLiteral("k"));
    // For the compatible client a list replaces the default rule. Without one it takes "gpt-4o"
    // and "o1-mini" but not "llama3"; with this one it takes "llama3" and no longer "gpt-4o".
    const OpenAICompatibleClient listed(QStringLiteral("https://x"), QStringLiteral("k"), {}, {QStringLiteral("llama3")});
    const VelmoraTeamClient team(QStringLiteral("t.org"), QStringLiteral("t"));
    const struct {
        // Rows refer to the clients through their base class without copying them, so the clients
        // have to be declared before the table and outlive it.
        const LLMClient &client;
        const char *model;
        bool served;
    } rows[] = {
        {openAI, "o1", true},         {openAI, "gpt-4o-2024-08-06", true},   {plainOpenAI, "gpt-4o-2024-08-06", false},
        {plainOpenAI, "o3-mini", true}, {plainOpenAI, "o4-mini", false},     {anyGPT, "gpt-4o", true},
        {anyGPT, "o1-mini", true},    {anyGPT, "llama3", false},             {listed, "llama3", true},
        {listed, "gpt-4o", false},    {team, "chatgpt-4o-latest", true},     {team, "tts-1", true},
        {team, "whisper-1", true},    {team, "o3-pro", true},                {team, "claude-3", false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(row.client.supportsModel(QString::fromUtf8(row.model)), row.served)
            << row.client.name().toStdString() << " " << row.model;
    EXPECT_EQ(openAI.id(), QStringLiteral("OpenAI"));
    EXPECT_EQ(anyGPT.id(), QStringLiteral("OpenAI Compatible"));
    EXPECT_EQ(team.id(), QStringLiteral("Team"));
    // An empty header name falls back to "Authorization", the same fallback that the
    // default-header row of the request table relies on.
    EXPECT_EQ(OpenAICompatibleClient(QStringLiteral("https://x"), QStringLiteral("k"), QString()).headerKey(),
              QStringLiteral("Authorization"));
}

// checkAPIKey() reports a refusal as a result, not as an exception. A 401 gives the same words
// whatever its body holds, another status with an error object gives a general text without the
// vendor's message, and a status with no such object is named by its number.
TEST(VendorClients, OpenAIKeyCheckAnswersInWords)
{
    const struct {
        const char *name;
        HttpScript script;
        LLMClient::TestResult expected;
    } rows[] = {
        {"a model list", HttpScript::json(200, R"({"object":"list","data":[{"id":"gpt-4o","object":"model"}]})"), {true, ""}},
        {"401 with plain text", HttpScript::text(401, "nope"), {false, "Incorrect API Key"}},
        {"401 with an error object", HttpScript::json(401, R"({"error":{"message":"Incorrect API key provided"}})"),
         {false, "Incorrect API Key"}},
        {"another error object", HttpScript::json(429, R"({"error":{"message":"Rate limit reached"}})"),
         {false, "Unknown OpenAI error"}},
        {"500", HttpScript::text(500, "down"), {false, "Invalid http code 500"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedHttpServer server;
        server.enqueue(row.script);
        // No flag is given for sending the key to a custom domain, so the key goes along, as the
        // Authorization check below expects.
        const OpenAIClient client(QStringLiteral("sk-1"), originOf(server));
        EXPECT_EQ(await(client.checkAPIKey()), row.expected);
        const RecordedRequest request = server.requests().at(0);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.path, "/v1/models");
        EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer sk-1"));
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    }

    // Status 200 alone does not pass the key check, because the body must also decode. This one
    // lacks the "object" member that the passing row has. It stands outside the table because only
    // the start of its message is compared.
    ScriptedHttpServer server;
    server.enqueue(HttpScript::json(200, R"({"data":[]})"));
    // The temporary client lives until the end of this full expression, and await() finishes
    // within it, so the client outlasts its own call.
    const LLMClient::TestResult unreadable = await(OpenAIClient(QStringLiteral("sk-1"), originOf(server)).checkAPIKey());
    EXPECT_FALSE(unreadable.success);
    EXPECT_TRUE(unreadable.message.startsWith(QLatin1String("unexpected error: "))) << unreadable.message.toStdString();
}

TEST(VendorClients, OpenAICreditGrants)
{
    ScriptedHttpServer server;
    // The three replies are used up in order by the three creditGrants() calls below: a full
    // summary, one with totals missing, and a refusal.
    server.enqueue(HttpScript::json(
        200, R"({"object":"credit_summary","total_granted":18.0,"total_used":1.5,"total_available":16.5,"grants":{"object":"list","data":[]}})"));
    server.enqueue(HttpScript::json(200, R"({"object":"credit_summary","total_used":1})"));
    server.enqueue(HttpScript::json(403, R"({"error":{"message":"session key required","code":"missing_scope"}})"));
    const OpenAIClient client(QStringLiteral("sk-1"), originOf(server), false);

    const OpenAIClient::GrantResponse grant = await(client.creditGrants());
    // The initialiser order is used, granted, available, which differs from the order in the JSON.
    // They are all plain numbers, so a swap would compile and be noticed only by these values. The
    // outer parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(grant, (OpenAIClient::GrantResponse{1.5, 18.0, 16.5, QStringLiteral("credit_summary"), {QStringLiteral("list")}}));
    const RecordedRequest request = server.requests().at(0);
    EXPECT_EQ(request.path, "/v1/dashboard/billing/credit_grants");
    EXPECT_FALSE(request.header("Authorization").has_value()) << "sending the key to the custom domain is off";
    // The second reply has no "total_granted" or "total_available". That must be an error, not a
    // grant filled with zeros.
    EXPECT_THROW(await(client.creditGrants()), DecodingError);
    // A try block is used because the message is checked as well as the type. An exception of
    // another type leaves the test body, and GoogleTest reports that as a failure.
    try {
        await(client.creditGrants());
        ADD_FAILURE() << "a 403 passed";
    } catch (const OpenAIError &e) {
        // The code from the error object comes before its message, the same form that the chat
        // errors take.
        EXPECT_EQ(e.message(), QStringLiteral("Error missing_scope: session key required"));
    }
}
