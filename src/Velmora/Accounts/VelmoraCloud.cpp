/*
 * Reads an account's quotas, recent usage and charges over HTTP and converts the records to and
 * from JSON. Each fetch awaits get(), which builds the address, adds the bearer token, sends the
 * request and passes the reply through validate(). Only a body that passed goes on to cloudReply()
 * and the record readers, so the readers need not deal with error bodies. The toJson overloads
 * write the same member names that the readers expect, and the two sides must change together. The
 * client's token and address are set once in the constructor and only read afterwards.
 */
#include "Velmora/Accounts/VelmoraCloud.h"

#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Velmora/Accounts/AccountsJson.h"
#include "Foundation/KeyInTheClear.h"
#include "LLMClients/AppError.h"
#include "LLMClients/ServiceAddresses.h"
#include "Velmora/Accounts/VelmoraApiError.h"

#include <QUrl>

namespace velmora {

namespace {

template<typename T, typename F>
Json arrayOf(const QList<T> &items, F write)
{
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    Json array = Json::array();
    for (const T &item : items)
        array.push_back(write(item));
    return array;
}

// Binds the cloud's sender tag and error factory to the shared reply reader, so that a fetch
// supplies just the body and a function that reads its record. Meant for bodies that validate()
// has let through.
template<typename F>
auto cloudReply(const QByteArray &body, F read)
{
    return accounts::readReply(body, accounts::ReplySender::cloud, read, &AppError::apiError);
}

} // namespace

QString VelmoraCloudClient::Usages::ProductUsage::displayName() const
{
    // The comparison is exact. With the package product and id "42" the name is "Package #42"; for
    // other products the id is not shown.
    if (product == QStringView(packageProductID))
        return QStringLiteral("Package #") + id;
    return QStringLiteral("Subscription");
}

VelmoraCloudClient::VelmoraCloudClient(std::optional<QString> token, QString baseURL)
    : m_token(std::move(token)), m_baseURL(std::move(baseURL))
{
}

QString VelmoraCloudClient::defaultBaseURL()
{
    // A variable that is set but empty counts as not set. A replacement is used as it stands, and
    // the paths appended to it begin with a slash.
    const QString override = qEnvironmentVariable("VELMORA_CLOUD_API_URL");
    return override.isEmpty() ? QString::fromUtf16(Constants::cloudAPIBaseURL) : override;
}

// Tries the two error shapes in turn and falls back to the status. A DecodingError here means only
// "not this shape", so it is swallowed, and the error found is kept in failure and thrown after
// both attempts.
void VelmoraCloudClient::validate(const QByteArray &body, int status)
{
    Json parsed;
    bool isJson = true;
    try {
        parsed = json::parse(body);
    } catch (const DecodingError &) {
        isJson = false;
    }
    if (isJson) {
        std::optional<AppError> failure;
        try {
            // The cloud's own shape, where "error" is a string: code 7 with the text "no access"
            // becomes "7: no access", and without a code the text stands alone. An "error" that is
            // an object fails the string read and leads to the next attempt.
            const auto code = json::optional<qint64>(parsed, "code");
            const auto text = json::required<QString>(parsed, "error");
            failure = AppError::apiError(code ? QStringLiteral("%1: %2").arg(*code).arg(text) : text);
        } catch (const DecodingError &) {
        }
        if (!failure) {
            try {
                const Json error = json::required<Json>(parsed, "error");
                const auto code = json::optional<QString>(error, "code");
                const auto message = json::required<QString>(error, "message");
                // A missing code compares unequal to the quota code, so such an error is reported
                // with its message.
                failure = code == QStringLiteral("cloud_insufficient_quota") ? AppError::insufficientQuota()
                                                                              : AppError::apiError(message);
            } catch (const DecodingError &) {
            }
        }
        if (failure)
            throw *failure;
    }
    // Reached by bodies that are not JSON and by JSON of neither error shape. A 502 with an HTML
    // page ends as httpError(502), and a 204 is a failure too.
    if (status != 200)
        throw AppError::httpError(status);
}

// The path is taken by value so that the coroutine holds its own copy. Exceptions thrown in here
// reach the caller when it awaits the task.
QCoro::Task<QByteArray> VelmoraCloudClient::get(QString path) const
{
    HttpRequest request;
    request.url = QUrl(m_baseURL + path, QUrl::StrictMode);
    // A base address without a scheme parses as a relative URL with no host, so it has to be
    // rejected here before a request is made.
    if (!request.url.isValid() || request.url.host().isEmpty()
        || (request.url.scheme() != QLatin1String("https") && request.url.scheme() != QLatin1String("http")))
        throw VelmoraApiError::invalidDomain();
    if (m_token)
        request.headers.add("Authorization", "Bearer " + m_token->toUtf8());
    // Must come after the Authorization header is added, since it examines the headers, and before
    // the fetch, which would already send the token. The false means that this client grants no
    // exception for plain http.
    refuseKeyInTheClear(request.url, request.headers, false);
    HttpClient::Complete reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), accounts::kMaxReplyBytes);
    validate(reply.body, reply.head.status);
    co_return reply.body;
}

QCoro::Task<QList<VelmoraCloudClient::Usages::ProductUsage>> VelmoraCloudClient::fetchProductUsages() const
{
    const QByteArray body = co_await get(QStringLiteral("/1.1/me/usage"));
    co_return cloudReply(body, [](const Json &json) {
        // This reply wraps its list in a "data" member, while the other two fetches read the list
        // from the top level.
        return accounts::listFromJson(json::required<Json>(json, "data"), &productUsageFromJson);
    });
}

QCoro::Task<QList<VelmoraCloudClient::RecentUsageResponse>> VelmoraCloudClient::fetchRecentUsages() const
{
    const QByteArray body = co_await get(QStringLiteral("/1/usages/recent"));
    co_return cloudReply(body, [](const Json &json) { return accounts::listFromJson(json, &recentUsageFromJson); });
}

QCoro::Task<QList<VelmoraCloudClient::RecentChargeResponse>> VelmoraCloudClient::fetchRecentCharges() const
{
    const QByteArray body = co_await get(QStringLiteral("/1.1/charges"));
    co_return cloudReply(body, [](const Json &json) { return accounts::listFromJson(json, &recentChargeFromJson); });
}

// One missing cost fails the whole record, so an incomplete total is not mistaken for a real one.
// Only consumables may be absent.
VelmoraCloudClient::Usage VelmoraCloudClient::usageFromJson(const Json &json)
{
    Usage usage;
    usage.chat = json::required<double>(json, "chat");
    usage.transcription = json::required<double>(json, "transcription");
    usage.speech = json::required<double>(json, "speech");
    usage.image = json::required<double>(json, "image");
    usage.embedding = json::required<double>(json, "embedding");
    usage.tool = json::required<double>(json, "tool");
    // Without the member the optional stays empty, which is distinct from an empty list. The unary
    // plus turns the lambda into a plain function pointer, the same kind of argument as
    // &productUsageFromJson.
    if (const auto list = json::optional<Json>(json, "consumables"))
        usage.consumables = accounts::listFromJson(*list, +[](const Json &item) {
            return Usage::Consumable{json::required<qint64>(item, "id"), json::required<double>(item, "cost")};
        });
    return usage;
}

// The values fill the struct by position, so they must follow its declaration order. id and
// product are both strings, and swapping them would still compile.
VelmoraCloudClient::Usages::ProductUsage VelmoraCloudClient::productUsageFromJson(const Json &json)
{
    return {json::required<QString>(json, "id"), json::required<QString>(json, "product"),
            usageFromJson(json::required<Json>(json, "usage")), json::required<double>(json, "limit")};
}

// Filled by position as well: promptUnit stands before completionUnit, and only the latter and the
// cost may be missing.
VelmoraCloudClient::RecentUsageResponse VelmoraCloudClient::recentUsageFromJson(const Json &json)
{
    return {json::required<QString>(json, "date"), json::required<QString>(json, "model"),
            json::required<qint64>(json, "promptUnit"), json::optional<qint64>(json, "completionUnit"),
            json::optional<double>(json, "cost")};
}

VelmoraCloudClient::RecentChargeResponse VelmoraCloudClient::recentChargeFromJson(const Json &json)
{
    RecentChargeResponse charge;
    charge.id = json::required<qint64>(json, "id");
    charge.model = json::required<QString>(json, "model");
    charge.requestId = json::optional<QString>(json, "requestId");
    charge.totalCost = json::required<double>(json, "totalCost");
    charge.createdAt = json::required<qint64>(json, "createdAt");
    if (const auto list = json::optional<Json>(json, "details"))
        charge.details = accounts::listFromJson(*list, +[](const Json &item) {
            return ChargeDetail{json::required<QString>(item, "type"), json::required<qint64>(item, "units")};
        });
    return charge;
}

Json VelmoraCloudClient::toJson(const Usage &usage)
{
    Json json{{"chat", usage.chat},         {"transcription", usage.transcription},
              {"speech", usage.speech},     {"image", usage.image},
              {"embedding", usage.embedding}, {"tool", usage.tool}};
    // Written only when present, so that reading the result back gives the same distinction
    // between no list and an empty one.
    if (usage.consumables)
        json["consumables"] = arrayOf(*usage.consumables, [](const Usage::Consumable &c) {
            return Json{{"id", c.id}, {"cost", c.cost}};
        });
    return json;
}

Json VelmoraCloudClient::toJson(const Usages::ProductUsage &usage)
{
    return Json{{"id", usage.id}, {"product", usage.product}, {"usage", toJson(usage.usage)}, {"limit", usage.limit}};
}

Json VelmoraCloudClient::toJson(const RecentUsageResponse &usage)
{
    Json json{{"date", usage.date}, {"model", usage.model}, {"promptUnit", usage.promptUnit}};
    json::put(json, "completionUnit", usage.completionUnit);
    json::put(json, "cost", usage.cost);
    return json;
}

Json VelmoraCloudClient::toJson(const RecentChargeResponse &charge)
{
    Json json{{"id", charge.id},
              {"model", charge.model},
              {"totalCost", charge.totalCost},
              {"createdAt", charge.createdAt}};
    json::put(json, "requestId", charge.requestId);
    // An absent list leaves the member out, whereas an empty one is written as [].
    if (charge.details)
        json["details"] = arrayOf(*charge.details, [](const ChargeDetail &d) {
            return Json{{"type", d.type}, {"units", d.units}};
        });
    return json;
}

} // namespace velmora
