// The vendor clients' own rules, without a server: which ids each serves, the
// endpoint URLs it builds, Azure's deployments, OpenRouter's ids, the cloud's
// routes and addresses, and the refusal of a key in the clear.
#include "Foundation/KeyInTheClear.h"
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
#include "LLMClients/VendorClients/OpenAICompatibleClient.h"
#include "LLMClients/VendorClients/OpenRouterClient.h"
#include "LLMClients/VendorClients/PoeClient.h"
#include "LLMClients/VendorClients/QwenClient.h"
#include "LLMClients/VendorClients/SiliconFlowClient.h"
#include "LLMClients/VendorClients/VendorTestSupport.h"
#include "LLMClients/VendorClients/VolcanoBotsClient.h"
#include "LLMClients/VendorClients/VolcanoClient.h"
#include "LLMClients/VendorClients/XaiClient.h"
#include "LLMClients/VendorClients/YiClient.h"
#include "LLMClients/VendorClients/ZhipuClient.h"

using namespace velmora;
using namespace velmora::test;

namespace {

using Effort = ChatCompletionsRequest::ThinkingEffort;

// Turns both outcomes of url() into text, so one table column can hold either an expected address
// or an expected error. Just OpenAIError is caught; another exception type escapes and fails the
// calling test.
QString urlText(const OpenAICompatibleProtocol &client, OpenAIEndpoint endpoint, const char *model = nullptr)
{
    try {
        // A null model becomes nullopt, which says that no model was given at all. An empty string
        // would be passed on as a name, so the two cases stay apart.
        return client.url(endpoint, model ? std::optional<QString>(QString::fromUtf8(model)) : std::nullopt).toString();
    } catch (const OpenAIError &e) {
        // The message takes the place of the address, which is how a row can expect
        // "Unimplemented" or "Invalid domain".
        return e.message();
    }
}

} // namespace

// Asks the clients which ids they accept through the shared LLMClient interface, then pins their
// names and Groq's model list. Nothing here sends a request, so the keys and hosts are
// placeholders.
TEST(VendorRules, ServedModels)
{
    // Custom ids add to the built-in ones and do not replace them: groq gets this list and must
    // still serve "gemma-7b-it" beside "mine".
    const QStringList mine{QStringLiteral("mine")};
    const GroqClient groq(QStringLiteral("k"), mine);
    const DeepSeekClient deepSeek(QStringLiteral("k"));
    const MoonshotClient moonshot(QStringLiteral("k"), mine);
    const QwenClient qwen(QStringLiteral("k"), mine);
    const ZhipuClient zhipu(QStringLiteral("k"), mine);
    const YiClient yi(QStringLiteral("k"));
    const XaiClient xai(QStringLiteral("k"), mine);
    // The same client with and without custom ids: the first refuses "anything", the second serves
    // "mine" purely because it was listed.
    const NvidiaClient nvidia(QStringLiteral("k")), nvidiaMine(QStringLiteral("k"), mine);
    const PoeClient poe(QStringLiteral("k"));
    const SiliconFlowClient siliconFlow(QStringLiteral("k"));
    const VolcanoBotsClient bots(QStringLiteral("k"));
    // The pair couples an endpoint id with a model name. Callers ask by the model, so "chat-pro"
    // is served while "ep-1" is refused.
    const VolcanoClient volcano(QStringLiteral("k"), {{QStringLiteral("ep-1"), QStringLiteral("chat-pro")}});
    const CloudflareGatewayClient gateway(QStringLiteral("k"), QStringLiteral("g.example"));
    const GitHubModelsClient github(QStringLiteral("k"), mine);
    const MistralClient mistral(QStringLiteral("k"));
    const OllamaClient ollama(QStringLiteral("http://127.0.0.1:11434"));
    const OpenRouterClient router(QStringLiteral("k"), mine);
    const CloudLLMClient cloud(QStringLiteral("t"), QStringLiteral("https://c.example/1.1"));
    // As with Volcano, the second member of the pair is what callers ask for: "gpt-4o" is served
    // and the deployment name "d" is not.
    const AzureOpenAIClient azure(QStringLiteral("k"), QStringLiteral("https://r"), {{QStringLiteral("d"), QStringLiteral("gpt-4o")}});
    // Without deployments even "gpt-4o" is refused, so what Azure serves depends on the list and
    // not on the model being well known.
    const AzureOpenAIClient azureEmpty(QStringLiteral("k"), QStringLiteral("https://r"));
    // Rows refer to the clients above by reference, so those must be declared first and outlive
    // the table. Matching respects case ("kimi-k2" is served, "Kimi-k2" is not), and Groq compares
    // whole ids: "llama-3.1-8b" is refused although "llama-3.1-8b-instant" exists.
    const struct {
        const LLMClient &client;
        const char *model;
        bool served;
    } rows[] = {
        {groq, "gemma-7b-it", true},          {groq, "llama-3.1-8b", false},       {groq, "mine", true},
        {groq, "llama-3.1-70b-versatile", true}, {deepSeek, "deepseek-reasoner", true}, {deepSeek, "DeepSeek-chat", false},
        {moonshot, "kimi-k2", true},          {moonshot, "moonshot-v1-8k", true},  {moonshot, "mine", true},
        {moonshot, "Kimi-k2", false},         {qwen, "qwq-32b", true},             {qwen, "qwen3-max", true},
        {qwen, "Qwen3", false},               {zhipu, "glm-4.6", true},            {zhipu, "mine", true},
        {zhipu, "chatglm", false},            {yi, "yi-x", true},                  {yi, "Yi-x", false},
        {xai, "grok-4", true},                {xai, "mine", true},                 {xai, "gpt-4o", false},
        {nvidia, "anything", false},          {nvidiaMine, "mine", true},          {poe, "anything", false},
        {siliconFlow, "anything", false},     {bots, "anything", false},           {volcano, "chat-pro", true},
        {volcano, "ep-1", false},             {gateway, "whisper-1", true},        {gateway, "tts-1", true},
        {gateway, "claude-3", false},         {github, "Mistral-large-2407", true}, {github, "gpt-4o-mini", true},
        {github, "gpt-5", false},             {github, "mine", true},              {mistral, "mistral", false},
        {ollama, "llama3:8b", false},         {router, "gpt-4o", true},            {router, "gemini-2.5-pro", true},
        {router, "deepseek-reasoner", false}, {router, "mine", true},              {cloud, "o3-mini", true},
        {cloud, "deepseek-reasoner", true},   {cloud, "grok-4", true},             {cloud, "kimi-k2", true},
        {cloud, "llama-3.1-8b-instant", false}, {cloud, "glm-4.6", false},         {azure, "gpt-4o", true},
        {azure, "d", false},                  {azureEmpty, "gpt-4o", false},
    };
    // The client's name and the model are added to a failure because the assertion's own line is
    // the same for the whole table.
    for (const auto &row : rows)
        EXPECT_EQ(row.client.supportsModel(QString::fromUtf8(row.model)), row.served)
            << row.client.name().toStdString() << " " << row.model;

    // The order here must match the expected names below, position by position. nvidiaMine and
    // azureEmpty are left out since they would repeat the names of nvidia and azure.
    const LLMClient *named[] = {&groq, &deepSeek, &moonshot, &qwen, &zhipu, &yi, &xai, &nvidia, &poe, &siliconFlow,
                                &bots, &volcano, &gateway, &github, &mistral, &ollama, &router, &cloud, &azure};
    QStringList names;
    for (const LLMClient *client : named) {
        // For these clients the id and the display name are one string, so changing a name changes
        // the id as well.
        EXPECT_EQ(client->id(), client->name());
        names.append(client->name());
    }
    // Comparing whole lists pins count, order and spelling together, including the space in
    // "Cloudflare Gateway" that "GitHubModels" lacks.
    EXPECT_EQ(names, (QStringList{"Groq", "DeepSeek", "Moonshot", "Qwen", "Zhipu", "Yi", "xAI", "Nvidia", "Poe",
                                  "SiliconFlow", "VolcanoBots", "Volcano", "Cloudflare Gateway", "GitHubModels", "Mistral",
                                  "Ollama", "OpenRouter", "Cloud", "Azure"}));
    QStringList groqModels;
    // The raw values are gathered in the order allModels() gives them, so the comparison below
    // fails on a reordering as well as on a changed id.
    for (GroqClient::Model model : GroqClient::allModels())
        groqModels.append(GroqClient::rawValue(model));
    EXPECT_EQ(groqModels, (QStringList{"mixtral-8x7b-32768", "gemma-7b-it", "llama-3.1-8b-instant", "llama-3.1-70b-versatile"}));
}

// Every endpoint of the clients with their own URLs, and of one that keeps the defaults.
TEST(VendorRules, EndpointURLs)
{
    // The base ends in a slash, yet the expected URLs have a single slash before "openai". The
    // deployments cover a name unlike its model ("prod-chat"), a name that is the model without
    // its dot ("gpt-35-turbo"), and a speech model.
    const AzureOpenAIClient azure(QStringLiteral("k"), QStringLiteral("https://res.openai.azure.com/"),
                                  {{QStringLiteral("prod-chat"), QStringLiteral("gpt-4o")},
                                   {QStringLiteral("gpt-35-turbo"), QStringLiteral("x")},
                                   {QStringLiteral("tts"), QStringLiteral("tts-1")}});
    // The rows for this client show that its endpoints do not share one base: chat goes below
    // "inference", the model list below "catalog", and the audio paths sit directly under the
    // host.
    const GitHubModelsClient github(QStringLiteral("k"));
    const GroqClient groq(QStringLiteral("k"));
    // The url column holds the expected address or, where url() throws, the error's message.
    // Azure's api-version differs by endpoint, so it cannot be one shared constant. "../admin"
    // becomes "%2Fadmin" in two steps: the deployment name loses its dots, leaving "/admin", and
    // the remaining slash is escaped so that it cannot open a new path segment.
    const struct {
        const OpenAICompatibleProtocol &client;
        OpenAIEndpoint endpoint;
        const char *model;
        const char *url;
    } rows[] = {
        {azure, OpenAIEndpoint::chatCompletions, "gpt-4o",
         "https://res.openai.azure.com/openai/deployments/prod-chat/chat/completions?api-version=2025-03-01-preview"},
        {azure, OpenAIEndpoint::chatCompletions, "gpt-3.5-turbo",
         "https://res.openai.azure.com/openai/deployments/gpt-35-turbo/chat/completions?api-version=2025-03-01-preview"},
        {azure, OpenAIEndpoint::createTranscribe, "whisper-1",
         "https://res.openai.azure.com/openai/deployments/whisper-1/audio/transcriptions?api-version=2024-12-01-preview"},
        {azure, OpenAIEndpoint::createSpeech, "tts-1",
         "https://res.openai.azure.com/openai/deployments/tts/audio/speech?api-version=2024-02-15-preview"},
        {azure, OpenAIEndpoint::fetchModels, nullptr, "https://res.openai.azure.com/openai/models?api-version=2024-12-01-preview"},
        {azure, OpenAIEndpoint::createImage, "dall-e-3", "Unimplemented"},
        {azure, OpenAIEndpoint::chatCompletions, nullptr, "Invalid domain"}, // no deployment has an empty name
        {azure, OpenAIEndpoint::chatCompletions, "../admin", // one path segment whatever it holds
         "https://res.openai.azure.com/openai/deployments/%2Fadmin/chat/completions?api-version=2025-03-01-preview"},
        {github, OpenAIEndpoint::chatCompletions, "gpt-4o", "https://models.github.ai/inference/chat/completions"},
        {github, OpenAIEndpoint::fetchModels, nullptr, "https://models.github.ai/catalog/models"},
        {github, OpenAIEndpoint::createSpeech, nullptr, "https://models.github.ai/audio/speech"},
        {github, OpenAIEndpoint::createTranscribe, nullptr, "https://models.github.ai/audio/transcriptions"},
        {github, OpenAIEndpoint::createImage, nullptr, "Unimplemented"},
        {groq, OpenAIEndpoint::createImage, "any", "https://api.groq.com/openai/v1/images/generations"},
        {groq, OpenAIEndpoint::createTranscribe, "whisper-large-v3", "https://api.groq.com/openai/v1/audio/transcriptions"},
    };
    // Printing the expected address identifies the failing row, since several rows share the same
    // client and endpoint.
    for (const auto &row : rows)
        EXPECT_EQ(urlText(row.client, row.endpoint, row.model), QString::fromUtf8(row.url)) << row.url;

    // Azure's deployment for a model, step by step.
    const auto deployment = [](QList<AzureDeployment> deployments, const char *model) {
        // A fresh client for each call keeps the cases independent: the result depends on nothing
        // but the list and the model passed in.
        return AzureOpenAIClient(QStringLiteral("k"), QStringLiteral("https://r"), std::move(deployments))
            .deploymentName(QString::fromUtf8(model));
    };
    // With no deployments the name is derived from the model itself, and the dot is dropped:
    // "gpt-3.5-turbo" gives "gpt-35-turbo".
    EXPECT_EQ(deployment({}, "gpt-3.5-turbo"), QStringLiteral("gpt-35-turbo"));
    // Here the derived name is also a listed deployment, though listed for model "x". The answer
    // is the same as with an empty list.
    EXPECT_EQ(deployment({{QStringLiteral("gpt-35-turbo"), QStringLiteral("x")}}, "gpt-3.5-turbo"), QStringLiteral("gpt-35-turbo"));
    // The list may spell the model without the dot and still match the dotted id that was asked
    // for, so the result is "d1" and not the derived name.
    EXPECT_EQ(deployment({{QStringLiteral("d1"), QStringLiteral("gpt-35-turbo")}}, "gpt-3.5-turbo"), QStringLiteral("d1"));
    // When two deployments carry the same model, the first in the list wins, so the order of the
    // list matters.
    EXPECT_EQ(deployment({{QStringLiteral("a"), QStringLiteral("m")}, {QStringLiteral("b"), QStringLiteral("m")}}, "m"),
              QStringLiteral("a"));
    // Nothing matches "gpt-4.1,x", so the name is derived. The comma goes as well as the dot,
    // which leaves "gpt-41x".
    EXPECT_EQ(deployment({{QStringLiteral("a"), QStringLiteral("m")}}, "gpt-4.1,x"), QStringLiteral("gpt-41x"));

    // Streaming support is decided from the id alone, without a client: "o1-mini" streams, while
    // "openai/o3-mini", given with its vendor prefix, does not.
    EXPECT_TRUE(supportsStreaming(QStringLiteral("o1-mini")));
    EXPECT_FALSE(supportsStreaming(QStringLiteral("openai/o3-mini")));
}

// Compares the address a user typed with the base the client will use. The clients are temporaries
// that are asked for baseURL() and send nothing.
TEST(VendorRules, BaseAddressesTypedByUsers)
{
    // The trailing slash has to go before "/v1" is added, or the base would contain "//v1".
    EXPECT_EQ(OllamaClient(QStringLiteral("http://127.0.0.1:11434/")).baseURL(), QStringLiteral("http://127.0.0.1:11434/v1"));
    // An upper-case scheme counts as a scheme, so no second one is put in front. It is written
    // back in lower case while the host keeps its capitals, and plain http stays because the user
    // asked for it.
    EXPECT_EQ(OllamaClient(QStringLiteral("HTTP://LAN-box:11434")).baseURL(), QStringLiteral("http://LAN-box:11434/v1"));
    // Without a scheme, a server on this machine gets http, any other https.
    EXPECT_EQ(OllamaClient(QStringLiteral("localhost:11434")).baseURL(), QStringLiteral("http://localhost:11434/v1"));
    // The surrounding spaces must be trimmed before the slash is removed: until then the last
    // character is a space and the slash would be missed.
    EXPECT_EQ(OllamaClient(QStringLiteral(" 127.0.0.1:11434/ ")).baseURL(), QStringLiteral("http://127.0.0.1:11434/v1"));
    // The brackets hold an IPv6 loopback address, so its colons must not be read as the start of a
    // port or as a scheme.
    EXPECT_EQ(OllamaClient(QStringLiteral("[::1]:11434")).baseURL(), QStringLiteral("http://[::1]:11434/v1"));
    // The port does not influence the choice of scheme: a host on another machine gets https and
    // keeps its port.
    EXPECT_EQ(OllamaClient(QStringLiteral("ollama.example.net:11434")).baseURL(), QStringLiteral("https://ollama.example.net:11434/v1"));
    // A base passed explicitly is used as it stands, with neither a scheme nor "/v1" added, and
    // the first argument has no effect on it.
    EXPECT_EQ(OllamaClient(QStringLiteral("x"), QStringLiteral("given")).baseURL(), QStringLiteral("given"));
    // The gateway's address gets https and then "/openai/v1" after the path the user gave.
    EXPECT_EQ(CloudflareGatewayClient(QStringLiteral("k"), QStringLiteral("gateway.example.net/v1/acct/gw")).baseURL(),
              QStringLiteral("https://gateway.example.net/v1/acct/gw/openai/v1"));
    // A trailing slash leads to the same base as the line above, so the suffix is joined with
    // exactly one slash.
    EXPECT_EQ(CloudflareGatewayClient(QStringLiteral("k"), QStringLiteral("gateway.example.net/v1/acct/gw/")).baseURL(),
              QStringLiteral("https://gateway.example.net/v1/acct/gw/openai/v1"));
    // Azure's base gets no suffix here; the "openai" part of the path belongs to the endpoint
    // URLs.
    EXPECT_EQ(AzureOpenAIClient(QStringLiteral("k"), QStringLiteral("https://r.example")).baseURL(), QStringLiteral("https://r.example"));
}

// Checks two static helpers of the client: the one that turns a plain model id into OpenRouter's
// spelling, and the one that digs a provider's own message out of an error body.
TEST(VendorRules, OpenRouterIDs)
{
    // The start of an id picks the vendor prefix, and it has to include the hyphen: "minimax-m2"
    // gets one, bare "minimax" does not. A final "4-5" becomes "4.5", but not when a date follows
    // or when the version stands mid-name as in "claude-3-5-sonnet". A final "-latest" is dropped
    // for the OpenAI ids. An id that already has a slash passes unchanged, whatever the effort.
    const struct {
        const char *model;
        // nullopt means that no effort was chosen and gives no suffix, as do none and fast. The
        // other efforts listed add ":thinking" to Claude ids, while "o4-mini" and "gemini-2.5-pro"
        // keep their ids even at high.
        std::optional<Effort> effort;
        const char *mapped;
    } rows[] = {
        {"claude-sonnet-4-5", std::nullopt, "anthropic/claude-sonnet-4.5"},
        {"claude-sonnet-4-5", Effort::high, "anthropic/claude-sonnet-4.5:thinking"},
        {"claude-sonnet-4-5", Effort::minimal, "anthropic/claude-sonnet-4.5:thinking"},
        {"claude-sonnet-4-5", Effort::thinking, "anthropic/claude-sonnet-4.5:thinking"},
        {"claude-sonnet-4-5", Effort::none, "anthropic/claude-sonnet-4.5"}, // no reasoning asked, none picked
        {"claude-sonnet-4-5", Effort::fast, "anthropic/claude-sonnet-4.5"},
        {"claude-sonnet-4-5-20250929", std::nullopt, "anthropic/claude-sonnet-4-5-20250929"},
        {"claude-opus-4-1", std::nullopt, "anthropic/claude-opus-4.1"},
        {"claude-3-5-sonnet", std::nullopt, "anthropic/claude-3-5-sonnet"},
        {"gpt-5-chat-latest", std::nullopt, "openai/gpt-5-chat"},
        {"chatgpt-4o-latest", std::nullopt, "openai/chatgpt-4o"},
        {"o4-mini", Effort::high, "openai/o4-mini"},
        {"o3", std::nullopt, "openai/o3"},
        {"codex-mini", std::nullopt, "openai/codex-mini"},
        {"gemini-2.5-pro", Effort::high, "google/gemini-2.5-pro"},
        {"deepseek-reasoner", std::nullopt, "deepseek/deepseek-reasoner"},
        {"deepseek", std::nullopt, "deepseek"},
        {"kimi-k2", std::nullopt, "moonshotai/kimi-k2"},
        {"glm-4.6", std::nullopt, "z-ai/glm-4.6"},
        {"qwen3-max", std::nullopt, "qwen/qwen3-max"},
        {"ernie-4.5", std::nullopt, "baidu/ernie-4.5"},
        {"seed-1.6", std::nullopt, "bytedance-seed/seed-1.6"},
        {"mimo-v2-pro", std::nullopt, "xiaomi/mimo-v2-pro"},
        {"minimax-m2", std::nullopt, "minimax/minimax-m2"},
        {"minimax", std::nullopt, "minimax"},
        {"anthropic/claude-sonnet-4.5", Effort::high, "anthropic/claude-sonnet-4.5"},
        {"grok-4", std::nullopt, "grok-4"},
    };
    // mapModelID is static and works from its two arguments, so no key or client is needed.
    for (const auto &row : rows)
        EXPECT_EQ(OpenRouterClient::mapModelID(QString::fromUtf8(row.model), row.effort), QString::fromUtf8(row.mapped))
            << row.model;

    // "raw" is a string that itself contains JSON, so it takes a second parse to reach the
    // message. In the first row the outer text "Provider returned error" is passed over for the
    // inner "m".
    const struct {
        const char *body;
        // nullopt covers a body that holds no such message: a number in its place, a raw text that
        // is not JSON, a raw object instead of a string, no metadata, or a body that is not JSON
        // at all. None of these may throw.
        std::optional<QString> upstream;
    } bodies[] = {
        {R"({"error":{"message":"Provider returned error","metadata":{"raw":"{\"error\":{\"message\":\"m\"}}"}}})", QStringLiteral("m")},
        {R"({"error":{"metadata":{"raw":"{\"error\":{\"message\":7}}"}}})", std::nullopt},
        {R"({"error":{"metadata":{"raw":"not json"}}})", std::nullopt},
        {R"({"error":{"metadata":{"raw":{"error":{"message":"m"}}}}})", std::nullopt},
        {R"({"error":{"message":"m"}})", std::nullopt},
        {"<html>", std::nullopt},
    };
    for (const auto &row : bodies)
        EXPECT_EQ(OpenRouterClient::upstreamErrorMessage(row.body), row.upstream) << row.body;
}

// Covers how the cloud client picks an API for a model and how it derives each API's base from the
// one configured address, then the headers it sends.
TEST(VendorRules, CloudRoutesAndAddresses)
{
    using Route = CloudLLMClient::Route;
    // The hyphen is part of the prefix: "claude" and "gemini" alone fall back to chat completions.
    // GPT ids go to the responses API except the search previews, so that exception has to be
    // tested before the general "gpt" case.
    const struct {
        const char *model;
        Route route;
    } rows[] = {
        {"claude-sonnet-4-5", Route::claude},        {"claude", Route::chatCompletions},
        {"gemini-2.5-pro", Route::gemini},            {"gemini", Route::chatCompletions},
        {"gpt-4o", Route::responses},                 {"gpt-5", Route::responses},
        {"gpt-4o-search-preview", Route::chatCompletions}, {"gpt-4o-mini-search-preview", Route::chatCompletions},
        {"o3-mini", Route::chatCompletions},          {"deepseek-reasoner", Route::chatCompletions},
        {"grok-4", Route::chatCompletions},           {"kimi-k2", Route::chatCompletions},
    };
    for (const auto &row : rows)
        EXPECT_EQ(CloudLLMClient::route(QString::fromUtf8(row.model)), row.route) << row.model;

    // The configured address ends in a version path, "/1.1". The expected bases below replace that
    // path and do not extend it.
    const CloudLLMClient cloud(QStringLiteral("t"), QStringLiteral("https://api.velmora.app/1.1"));
    EXPECT_EQ(cloud.claudeBaseURL(), QStringLiteral("https://api.velmora.app/claude/v1"));
    // Unlike the other two bases, Gemini's carries no version segment.
    EXPECT_EQ(cloud.geminiBaseURL(), QStringLiteral("https://api.velmora.app/gemini"));
    EXPECT_EQ(cloud.openAIBaseURL(), QStringLiteral("https://api.velmora.app/openai/v1"));
    // Scheme, port and query come from the configured address and must survive; just the path is
    // exchanged.
    const CloudLLMClient elsewhere(QStringLiteral("t"), QStringLiteral("http://10.0.0.9:8443/1.1?region=eu"));
    EXPECT_EQ(elsewhere.claudeBaseURL(), QStringLiteral("http://10.0.0.9:8443/claude/v1?region=eu"));
    // A path without a host, an empty text and a malformed URL each lead to the default cloud
    // address, so a bad setting does not yield a base without a host.
    for (const char *unusable : {"/1.1", "", "::not a url"})
        EXPECT_EQ(CloudLLMClient(QStringLiteral("t"), QString::fromUtf8(unusable)).claudeBaseURL(),
                  QStringLiteral("https://api.velmora.app/claude/v1"))
            << unusable;

    const HttpHeaders withToken = cloud.headers();
    EXPECT_EQ(withToken.value("Authorization"), QByteArray("Bearer t"));
    // Five fields with a token and four without: the difference is Authorization. A header added
    // for both cases changes both counts.
    EXPECT_EQ(withToken.fields().size(), 5);
    const HttpHeaders noToken = CloudLLMClient(std::nullopt, QStringLiteral("https://c/1.1")).headers();
    EXPECT_FALSE(noToken.contains("Authorization"));
    EXPECT_EQ(noToken.fields().size(), 4);
    // An empty token is not the same as no token. The header is still sent, with nothing after
    // "Bearer ", whereas nullopt above leaves it out.
    EXPECT_EQ(CloudLLMClient(QString(), QStringLiteral("https://c/1.1")).headers().value("Authorization"), QByteArray("Bearer "));
}

// A key never goes unencrypted to another machine unless the provider allows it.
TEST(VendorRules, KeysStayOffPlainHttpToOtherMachines)
{
    // Reports the guard's decision as text: empty when the request may go, the refusal's message
    // when it may not. The table can then test for emptiness and the check after it for exact
    // wording.
    const auto refused = [](const QUrl &url, HttpHeaders headers, bool allowed) {
        try {
            refuseKeyInTheClear(url, headers, allowed);
            return QString();
        } catch (const HttpError &e) {
            // Checked inside the handler, so each refused row also proves the kind of error.
            // EXPECT rather than ASSERT lets the lambda go on and return its message.
            EXPECT_EQ(e.kind(), HttpError::Kind::InvalidRequest);
            return e.message();
        }
    };
    const HttpHeaders key = OpenAICompatibleProtocol::bearer(QStringLiteral("sk"));
    // A key can travel in a header other than Authorization. The row that uses this one expects a
    // refusal, so the guard must not look at Authorization alone.
    HttpHeaders custom;
    custom.add("X-Key", "sk");
    const struct {
        const char *url;
        // The last row binds a temporary to this reference. It lives as long as the table because
        // the rows are brace-initialized; building the rows through a constructor or helper would
        // leave the reference dangling.
        const HttpHeaders &headers;
        // The provider's own permission. With it set, the same kind of address that is refused in
        // the first row goes through.
        bool allowed;
        bool refusedExpected;
    } rows[] = {
        {"http://192.168.1.9:8080/v1/chat/completions", key, false, true},
        {"http://llm.example.org/v1", custom, false, true},
        {"HTTP://llm.example.org/v1", key, false, true},
        {"http://192.168.1.9:8080/v1", key, true, false},
        {"https://llm.example.org/v1", key, false, false},
        {"http://127.0.0.1:11434/v1", key, false, false},
        {"http://127.8.9.1/v1", key, false, false},
        {"http://localhost:8080/v1", key, false, false},
        {"http://[::1]:8080/v1", key, false, false},
        {"http://127.0.0.1.example.org/v1", key, false, true},
        {"http://192.168.1.9/v1", OpenAICompatibleProtocol::bearer(QString()), false, false}, // no key at all
    };
    for (const auto &row : rows) {
        const QString message = refused(QUrl(QString::fromUtf8(row.url)), row.headers, row.allowed);
        // A message that is not empty means refusal, so both directions are covered: keys that
        // must be held back and requests that must not be blocked.
        EXPECT_EQ(!message.isEmpty(), row.refusedExpected) << row.url;
    }
    // The wording is pinned in full because it tells the user what to do. It names the host
    // without the path of the URL.
    EXPECT_EQ(refused(QUrl(QStringLiteral("http://192.168.1.9/v1")), key, false),
              QStringLiteral("The API key is not sent to 192.168.1.9 over plain http, where anyone on the way could read "
                             "it. Use an https address, or allow sending the key without encryption in this provider's "
                             "settings."));

    // Every road refuses before anything is sent: chat, model list, own requests.
    GroqClient groq(QStringLiteral("k"), {}, QStringLiteral("http://192.0.2.1:9/openai/v1"));
    // The address belongs to a range reserved for documentation, so no real server is expected
    // there. That is why the next check asks for failure at the call itself: a connection attempt
    // could fail too, but later.
    const Outcome chat = run(groq.stream(QStringLiteral("gemma-7b-it"), {ChatMessage::user(QStringLiteral("hi"))}, 1.0));
    EXPECT_TRUE(chat.failedAtCall);
    // The host in the text ties this failure to the refusal and its wording.
    EXPECT_TRUE(chat.failureText().contains(QLatin1String("192.0.2.1"))) << chat.failureText().toStdString();
    EXPECT_THROW(await(groq.fetchModels()), HttpError);
    const AzureOpenAIClient azure(QStringLiteral("k"), QStringLiteral("http://192.0.2.1:9"));
    // Listing deployments is a request of Azure's own, apart from chat and the model list, so it
    // needs its own check.
    EXPECT_THROW(await(azure.listDeployments()), HttpError);
    // Both base addresses are plain http, so the key is refused whichever of them the connection
    // test uses.
    MistralClient mistral(QStringLiteral("k"), QStringLiteral("http://192.0.2.1:9/v1"), QStringLiteral("http://192.0.2.1:9/v1"));
    // test() hands the failure back in its result instead of throwing, so the check reads the
    // message.
    EXPECT_TRUE(await(mistral.test(QString())).message.contains(QLatin1String("plain http")));
}
