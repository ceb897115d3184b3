/*
 * Adapts the OpenAI-style client to OpenRouter, which names models as "vendor/model".
 * rewriteRequest() passes the model through mapModelID(), which adds the vendor and, for Claude,
 * the variant. check() looks for an error that the model's vendor sent inside the router's own
 * error, and falls back to errorBodyCheck() when there is none. fetchModels() reads the catalogue
 * from its own base address, with no header fields, and uses the same check().
 */
#include "LLMClients/VendorClients/OpenRouterClient.h"

#include "LLMClients/EndpointURL.h"
#include "LLMClients/OpenRouterChatCompletionsEncoder.h"
#include "LLMClients/VendorClients/ErrorBodyCheck.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "LLMClients/WireJson.h"
#include "OpenAISDK/OpenAIError.h"
#include "OpenAISDK/SdkRequest.h"

#include <QRegularExpression>

namespace velmora {

namespace {

using namespace std::chrono_literals;
using Effort = ChatCompletionsRequest::ThinkingEffort;

constexpr std::chrono::milliseconds routerCatalogueIdleTimeout = 60s;

// "claude-sonnet-4-5" is "claude-sonnet-4.5" there; dated ids stay as they are.
QString dottedClaudeID(const QString &model)
{
    static const QRegularExpression pattern(QStringLiteral("^(claude-[a-z]+-([0-9]+))-([0-9]+)$"));
    const QRegularExpressionMatch match = pattern.match(model);
    if (!match.hasMatch())
        return model;
    // Group 2 lies inside group 1, so "claude-sonnet-4" and "5" are the two parts joined.
    return match.captured(1) + QLatin1Char('.') + match.captured(3);
}

// Gives null for a non-object as well as for a missing key, so lookups can be chained without
// checks on shape. The pointer is valid only as long as object lives.
const OrderedJson *jsonMember(const OrderedJson &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

QCoro::Task<QStringList> sendRouterCatalogueCall(HttpRequest request)
{
    co_return co_await sdk::fetchDecoded(std::move(request), ownAnswerLimit, &OpenRouterClient::check, [](const QByteArray &body) {
        const auto catalogue = OpenRouterClient::ModelResult::fromJson(json::parseOrdered(body), KeyStyle::SnakeCase);
        QStringList ids;
        // An absent "data" gives an empty list, and an entry without an id is skipped rather than
        // failing the answer.
        for (const auto &model : catalogue.data.value_or(QList<OpenRouterClient::ModelResult::Model>())) {
            if (model.id)
                ids.append(*model.id);
        }
        return ids;
    });
}

} // namespace

OpenRouterClient::OpenRouterClient(QString apiKey, QStringList customModels, QString baseURL, QString catalogueBase)
    : BearerKeyClient(std::move(apiKey), std::move(customModels), std::move(baseURL)),
      m_catalogueBase(std::move(catalogueBase))
{
}

bool OpenRouterClient::supportsModel(const QString &model) const
{
    // mapModelID() knows more prefixes than these; "deepseek-chat" is mapped there but claimed
    // only as a custom model.
    return startsWithAny(model, {u"gpt", u"o1", u"gemini", u"claude"}) || isCustomModel(model);
}

HttpHeaders OpenRouterClient::headers() const
{
    HttpHeaders fields = bearer(apiKey());
    fields.add("HTTP-Referer", QString::fromUtf16(productSiteURL).toUtf8());
    fields.add("X-Title", "Velmora");
    return fields;
}

std::unique_ptr<ChatCompletionsEncoder> OpenRouterClient::makeEncoder(ChatCompletionsRequest request) const
{
    return std::make_unique<OpenRouterChatCompletionsEncoder>(std::move(request));
}

ChatCompletionsRequest OpenRouterClient::rewriteRequest(ChatCompletionsRequest request) const
{
    // The effort stays in the request; here it only helps to choose the Claude variant.
    request.model = mapModelID(request.model, request.thinkingEffort);
    return request;
}

QString OpenRouterClient::mapModelID(const QString &model, std::optional<Effort> effort)
{
    // An id that already names a vendor is sent as it is, with no dots or ":thinking" added, so
    // mapping twice changes nothing.
    if (model.contains(QLatin1Char('/')))
        return model;
    // First match wins; one row per prefix.
    static const struct {
        const char16_t *prefix;
        const char16_t *vendor;
    } rules[] = {
        {u"o1", u"openai/"},       {u"o3", u"openai/"},        {u"o4", u"openai/"},      {u"o5", u"openai/"},
        {u"chatgpt-", u"openai/"}, {u"gpt-", u"openai/"},      {u"codex-", u"openai/"},  {u"claude-", u"anthropic/"},
        {u"gemini-", u"google/"},  {u"deepseek-", u"deepseek/"}, {u"qwen", u"qwen/"},    {u"ernie-", u"baidu/"},
        {u"kimi-", u"moonshotai/"}, {u"glm-", u"z-ai/"},       {u"minimax-", u"minimax/"}, {u"seed", u"bytedance-seed/"},
        {u"mimo-", u"xiaomi/"},
    };
    for (const auto &rule : rules) {
        if (!model.startsWith(QStringView(rule.prefix)))
            continue;
        const QString vendor = QString::fromUtf16(rule.vendor);
        // The ending "-latest" has 7 characters: "chatgpt-4o-latest" becomes "openai/chatgpt-4o".
        if (vendor == QLatin1String("openai/"))
            return vendor + (model.endsWith(QLatin1String("-latest")) ? model.chopped(7) : model);
        if (vendor != QLatin1String("anthropic/"))
            return vendor + model;
        // Asking for no reasoning must not pick the costlier thinking variant.
        const bool thinks = effort && *effort != Effort::fast && *effort != Effort::none;
        // "claude-sonnet-4-5" becomes "anthropic/claude-sonnet-4.5", with ":thinking" added when
        // an effort other than fast or none is set.
        return vendor + dottedClaudeID(model) + (thinks ? QStringLiteral(":thinking") : QString());
    }
    // An unknown prefix is no error; the id goes out unchanged.
    return model;
}

std::optional<QString> OpenRouterClient::upstreamErrorMessage(const QByteArray &body)
{
    // Walks error, metadata and raw, where raw is a string that holds JSON of its own:
    // {"error":{"metadata":{"raw":"{\"error\":{\"message\":\"Busy\"}}"}}} gives "Busy".
    try {
        const OrderedJson outer = json::parseOrdered(body);
        const OrderedJson *error = jsonMember(outer, "error");
        const OrderedJson *metadata = error ? jsonMember(*error, "metadata") : nullptr;
        const OrderedJson *raw = metadata ? jsonMember(*metadata, "raw") : nullptr;
        if (!raw || !raw->is_string())
            return std::nullopt;
        const OrderedJson inner = json::parseOrdered(QByteArray::fromStdString(raw->get<std::string>()));
        const OrderedJson *innerError = jsonMember(inner, "error");
        const OrderedJson *message = innerError ? jsonMember(*innerError, "message") : nullptr;
        if (!message || !message->is_string())
            return std::nullopt;
        return QString::fromStdString(message->get<std::string>());
    } catch (const DecodingError &) {
        // Text that does not parse means no upstream message, so check() goes on to the ordinary
        // test.
        return std::nullopt;
    }
}

void OpenRouterClient::check(const QByteArray &body, int statusCode)
{
    // Looked for first and whatever the status, since errorBodyCheck() could throw for the outer
    // record and hide the vendor's text.
    if (std::optional<QString> upstream = upstreamErrorMessage(body))
        throw OpenAIError::apiError(OpenAIErrorResponse{{std::nullopt, std::nullopt, std::move(*upstream)}, std::nullopt});
    errorBodyCheck(body, statusCode);
}

QCoro::Task<QStringList> OpenRouterClient::fetchModels()
{
    HttpRequest request = ownRequest(*this, makeEndpointURL(m_catalogueBase, std::nullopt, QStringLiteral("/models")), {},
                                     routerCatalogueIdleTimeout);
    co_return co_await sendRouterCatalogueCall(std::move(request));
}

} // namespace velmora
