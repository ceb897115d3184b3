/*
 * Talks to the OpenAI API or a custom domain for chat, and makes two account calls of its own: a
 * key check and a credit summary. Both go through request(), which adds the headers and hands the
 * call to sendOwnRequest(); that returns the body of a 200 answer or throws. checkAPIKey() turns a
 * failure into a text, while creditGrants() lets it pass to the caller. These calls go by the
 * custom domain and ignore m_baseURL.
 */
#include "LLMClients/VendorClients/OpenAIClient.h"

#include "Foundation/Json.h"
#include "OpenAISDK/RefusedResponse.h"
#include "LLMClients/EndpointURL.h"
#include "LLMClients/ModelsResponse.h"
#include "LLMClients/VendorClients/BaseAddress.h"
#include "LLMClients/VendorClients/OwnRequest.h"
#include "LLMClients/OpenAIChatCompletionsEncoder.h"
#include "LLMClients/WireJson.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds ownRequestIdleTimeout = 120s;

bool isSet(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

QString derivedBaseURL(const std::optional<QString> &customDomain)
{
    // An empty custom domain counts as none, so only a non-empty one replaces the public host.
    if (!isSet(customDomain))
        return QStringLiteral("https://") + QLatin1String(OpenAIClient::apiHost) + QStringLiteral("/v1");
    return normalizedBaseAddress(*customDomain) + QStringLiteral("/v1");
}

// A refused answer keeps its status whatever its body says: an error record
// in the body makes an API error, which carries none.
struct RefusedAnswer : OpenAIError {
    RefusedAnswer(const QByteArray &body, int status) : OpenAIError(body, status), status(status) {}
    int status;
};

QCoro::Task<QByteArray> sendOwnRequest(HttpRequest request)
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (response.head.status != 200) {
        // Taken before the response is moved away in the next step.
        const int status = response.head.status;
        const QByteArray body = co_await readRefusedBody(std::move(response), RefusedBodyForm::AsReceived);
        // The status travels in the thrown object, so checkAPIKey() can tell a 401 even when the
        // error itself is an API error.
        throw RefusedAnswer(body, status);
    }
    co_return co_await response.readAll(ownAnswerLimit);
}

} // namespace

OpenAIClient::GrantResponse OpenAIClient::GrantResponse::fromJson(const OrderedJson &value)
{
    const wire::Reader in(value, KeyStyle::AsDeclared);
    GrantResponse grant;
    grant.total_used = in.required<double>("total_used");
    grant.total_granted = in.required<double>("total_granted");
    grant.total_available = in.required<double>("total_available");
    grant.object = in.required<QString>("object");
    // A missing "grants" and an explicit null fail alike, before the pointer is dereferenced.
    const OrderedJson *grants = in.find("grants");
    if (!grants || grants->is_null())
        throw DecodingError(DecodingError::Kind::KeyNotFound, QStringLiteral("grants"),
                            QStringLiteral("No value associated with key \"grants\"."));
    grant.grants.object = wire::at(QStringLiteral("grants"), [&] {
        return wire::Reader(*grants, KeyStyle::AsDeclared).required<QString>("object");
    });
    return grant;
}

// derivedBaseURL() reads the member because the parameter is already moved from; m_customDomain
// must therefore be declared before m_baseURL.
OpenAIClient::OpenAIClient(QString apiKey, std::optional<QString> customDomain, std::optional<bool> allowInsecureSendKey,
                           QStringList customModels, std::optional<QString> baseURL)
    : m_apiKey(std::move(apiKey)), m_customDomain(std::move(customDomain)),
      m_allowInsecureSendKey(allowInsecureSendKey), m_customModels(std::move(customModels)),
      m_baseURL(baseURL ? std::move(*baseURL) : derivedBaseURL(m_customDomain))
{
    // An unset flag compares unequal to true, so it leaves the key barred from plain http.
    setAllowsKeyInTheClear(m_allowInsecureSendKey == true);
}

bool OpenAIClient::supportsModel(const QString &model) const
{
    static const QStringList builtIn = {
        QStringLiteral("gpt-4o"), QStringLiteral("gpt-4o-mini"), QStringLiteral("gpt-4-turbo"),
        QStringLiteral("gpt-4"),  QStringLiteral("gpt-3.5-turbo"), QStringLiteral("o1"),
        QStringLiteral("o1-mini"), QStringLiteral("o1-preview"), QStringLiteral("o3"),
        QStringLiteral("o3-mini"),
    };
    return builtIn.contains(model) || m_customModels.contains(model);
}

HttpHeaders OpenAIClient::headers() const
{
    // Only an explicit false holds the key back: with a custom domain, unset and true both send
    // it, and without one the flag is ignored here.
    if (isSet(m_customDomain) && m_allowInsecureSendKey == false)
        return {};
    return bearer(m_apiKey);
}

std::unique_ptr<ChatCompletionsEncoder> OpenAIClient::makeEncoder(ChatCompletionsRequest request) const
{
    return std::make_unique<OpenAIChatCompletionsEncoder>(std::move(request));
}

QCoro::Task<QByteArray> OpenAIClient::request(QString path) const
{
    HttpHeaders fields = headers();
    fields.add("Content-Type", "application/json");
    fields.add("Connection", "keep-alive");
    HttpRequest http = ownRequest(*this, makeEndpointURL(QStringLiteral("https://") + QLatin1String(apiHost), m_customDomain, path),
                                  std::move(fields), ownRequestIdleTimeout);
    co_return co_await sendOwnRequest(std::move(http));
}

QCoro::Task<LLMClient::TestResult> OpenAIClient::checkAPIKey() const
{
    auto pending = request(QStringLiteral("/v1/models"));
    try {
        // An error raised inside the task is rethrown by this co_await, so it lands in the
        // handlers below.
        const QByteArray body = co_await std::move(pending);
        // A 200 answer passes only if it decodes as a model list; the decoded list is dropped.
        ModelsResponse::fromJson(json::parseOrdered(body), KeyStyle::AsDeclared);
        co_return TestResult{true, QString()};
    } catch (const OpenAIError &error) {
        // The service answers a wrong key with 401 and an error record.
        if (const auto *refused = dynamic_cast<const RefusedAnswer *>(&error); refused && refused->status == 401)
            co_return TestResult{false, QStringLiteral("Incorrect API Key")};
        // An error record with a status such as 429 ends here, since its kind carries no status; a
        // 500 without a record goes on to "Invalid http code 500".
        if (error.kind() != OpenAIError::Kind::HttpError)
            co_return TestResult{false, QStringLiteral("Unknown OpenAI error")};
        if (error.statusCode() == 401)
            co_return TestResult{false, QStringLiteral("Incorrect API Key")};
        co_return TestResult{false, QStringLiteral("Invalid http code %1").arg(error.statusCode())};
    } catch (...) {
        co_return TestResult{false, QStringLiteral("unexpected error: ") + errorMessage(std::current_exception())};
    }
}

QCoro::Task<OpenAIClient::GrantResponse> OpenAIClient::creditGrants() const
{
    auto pending = request(QStringLiteral("/v1/dashboard/billing/credit_grants"));
    const QByteArray body = co_await std::move(pending);
    co_return GrantResponse::fromJson(json::parseOrdered(body));
}

} // namespace velmora
