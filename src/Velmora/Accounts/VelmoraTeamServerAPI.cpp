/*
 * Talks to a team server's administration API: it forms the address, sends the call, checks the
 * reply and reads the records. Nearly all calls go through request(), which needs a stored address
 * and adds the bearer token; teamReply() then converts the body that validate() accepted.
 * initRootUser() stands apart, since it takes the address as typed and sends no token. The calls
 * are const and leave the client's address, token and options unchanged, so one call does not
 * affect the next.
 */
#include "Velmora/Accounts/VelmoraTeamServerAPI.h"

#include "Foundation/EndpointURL.h"
#include "Foundation/HttpClient.h"
#include "Foundation/Json.h"
#include "Velmora/Accounts/AccountsJson.h"
#include "Foundation/KeyInTheClear.h"

#include <QUrl>

namespace velmora {

namespace {

// The address of a call, or invalidDomain when the text is no http(s) address.
QUrl callUrl(const QString &text)
{
    // Checked before QUrl sees the text, so that a bad port is reported with its own message. The
    // validity test below would only say invalidDomain.
    if (const std::optional<QString> port = invalidPort(text))
        throw VelmoraApiError::apiError(invalidPortMessage(*port));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw VelmoraApiError::invalidDomain();
    return url;
}

// Binds the team server's sender tag and error factory to the shared reply reader. Callers run
// validate() first, so the reader gets the body of a successful reply.
template<typename F>
auto teamReply(const QByteArray &body, F read)
{
    return accounts::readReply(body, accounts::ReplySender::teamServer, read, &VelmoraApiError::apiError);
}

} // namespace

// Leaves the options at their defaults: no plain-http exception for tokens, and the usage period
// is taken from the system date.
VelmoraTeamServerAPI::VelmoraTeamServerAPI(std::optional<QString> domain, std::optional<QString> rootToken)
    : m_domain(std::move(domain)), m_rootToken(std::move(rootToken))
{
}

VelmoraTeamServerAPI::VelmoraTeamServerAPI(std::optional<QString> domain, std::optional<QString> rootToken,
                                           Options options)
    : m_domain(std::move(domain)), m_rootToken(std::move(rootToken)), m_options(std::move(options))
{
}

QString VelmoraTeamServerAPI::normalizeDomain(const QString &typed)
{
    const QString trimmed = typed.trimmed();
    // The scheme test is case-sensitive and runs on the trimmed text, so leading blanks do not
    // hide a scheme.
    if (trimmed.startsWith(QLatin1String("http://")) || trimmed.startsWith(QLatin1String("https://")))
        return trimmed;
    return QStringLiteral("https://") + trimmed;
}

QString VelmoraTeamServerAPI::baseAddress(const QString &typed)
{
    QString address = normalizeDomain(typed);
    qsizetype begin = 0;
    qsizetype end = address.size();
    while (begin < end && address.at(begin) == QLatin1Char('/'))
        ++begin;
    while (end > begin && address.at(end - 1) == QLatin1Char('/'))
        --end;
    return address.mid(begin, end - begin);
}

// For 31 January the range runs from 1 January to 1 February: thirty days back and one day ahead.
QString VelmoraTeamServerAPI::usagesPath(const QDate &today)
{
    // QDate counts in the Gregorian calendar and ISO text has ASCII digits,
    // whatever calendar and digits the user's locale prefers.
    return QStringLiteral("/1/usages?from=%1&to=%2")
        .arg(today.addDays(-30).toString(Qt::ISODate), today.addDays(1).toString(Qt::ISODate));
}

// With the body {"error": "internal error"}, status 500 gives "internal error (http error: 500)"
// and status 200 gives just "internal error". A 502 with an HTML page gives "http error: 502". The
// function returns normally only for status 200 without an error text.
void VelmoraTeamServerAPI::validate(const QByteArray &body, int status)
{
    std::optional<QString> serverError;
    try {
        // Text that is not JSON, a missing "error" and an "error" that is not a string all end in
        // the same DecodingError, leaving the status to decide.
        serverError = json::required<QString>(json::parse(body), "error");
    } catch (const DecodingError &) {
        // not the server's error body
    }
    // The server's words, with the status when it is a failure's: "internal
    // error" alone does not say that the server failed.
    if (serverError && status != 200)
        throw VelmoraApiError::apiError(QStringLiteral("%1 (http error: %2)").arg(*serverError).arg(status));
    if (serverError)
        throw VelmoraApiError::apiError(*serverError);
    if (status != 200)
        throw VelmoraApiError::apiError(QStringLiteral("http error: %1").arg(status));
}

// The values fill the struct by position. name and token are both strings, so a swap would compile
// and show the token as a name.
VelmoraTeamServerAPI::User VelmoraTeamServerAPI::userFromJson(const Json &json)
{
    return {json::required<qint64>(json, "id"), json::required<QString>(json, "name"),
            json::required<QString>(json, "token")};
}

// Only the name may be missing; a key without its id or its text is rejected.
VelmoraTeamServerAPI::ApiKey VelmoraTeamServerAPI::apiKeyFromJson(const Json &json)
{
    return {json::required<qint64>(json, "id"), json::optional<QString>(json, "name"),
            json::required<QString>(json, "key")};
}

// The cost is read as a string, so no rounding through a floating-point number takes place. A
// reply that sends it as a JSON number fails.
VelmoraTeamServerAPI::Usage VelmoraTeamServerAPI::usageFromJson(const Json &json)
{
    return {json::required<qint64>(json, "userId"), json::required<QString>(json, "cost")};
}

Json VelmoraTeamServerAPI::toJson(const User &user)
{
    return Json{{"id", user.id}, {"name", user.name}, {"token", user.token}};
}

Json VelmoraTeamServerAPI::toJson(const ApiKey &key)
{
    Json json{{"id", key.id}, {"key", key.key}};
    json::put(json, "name", key.name);
    return json;
}

Json VelmoraTeamServerAPI::toJson(const Usage &usage)
{
    return Json{{"userId", usage.userId}, {"cost", usage.cost}};
}

// The common path of the calls that carry the token. The stored address is used as it is, without
// normalizeDomain(), so it must already have its scheme and no slash at the end.
QCoro::Task<QByteArray> VelmoraTeamServerAPI::request(QByteArray method, QString path,
                                                       std::optional<QByteArray> body) const
{
    if (!m_domain)
        throw VelmoraApiError::invalidDomain();
    HttpRequest request;
    request.method = std::move(method);
    request.url = callUrl(*m_domain + path);
    if (m_rootToken)
        request.headers.add("Authorization", "Bearer " + m_rootToken->toUtf8());
    // Needs the finished headers, so it comes after the token is added, and it must precede the
    // fetch, which sends them. allowInsecure carries the user's choice for this server.
    refuseKeyInTheClear(request.url, request.headers, m_options.allowInsecure);
    if (body)
        request.body = std::move(*body);
    HttpClient::Complete reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), accounts::kMaxReplyBytes);
    // An error body or a bad status throws here, so callers only ever parse the body of a success.
    validate(reply.body, reply.head.status);
    co_return reply.body;
}

// Does not use request(), which would demand a stored address and add a token. It therefore works
// on a client built with neither.
QCoro::Task<VelmoraTeamServerAPI::User> VelmoraTeamServerAPI::initRootUser(QString domain) const
{
    HttpRequest request;
    request.method = "POST";
    request.url = callUrl(baseAddress(domain) + QStringLiteral("/1/users/init"));
    HttpClient::Complete reply = co_await HttpClient::forCurrentThread().fetch(std::move(request), accounts::kMaxReplyBytes);
    // Tested before validate(), which would turn a 403 into a general apiError and hide that an
    // administrator already exists.
    if (reply.head.status == 403)
        throw VelmoraApiError::superUserExist();
    validate(reply.body, reply.head.status);
    co_return teamReply(reply.body, &userFromJson);
}

QCoro::Task<VelmoraTeamServerAPI::User> VelmoraTeamServerAPI::fetchMe() const
{
    const QByteArray body = co_await request("GET", QStringLiteral("/1/me"), std::nullopt);
    co_return teamReply(body, &userFromJson);
}

QCoro::Task<QList<VelmoraTeamServerAPI::User>> VelmoraTeamServerAPI::fetchUsers() const
{
    const QByteArray body = co_await request("GET", QStringLiteral("/1/users"), std::nullopt);
    co_return teamReply(body, [](const Json &json) { return accounts::listFromJson(json, &userFromJson); });
}

QCoro::Task<VelmoraTeamServerAPI::User> VelmoraTeamServerAPI::createUser(QString name) const
{
    // Going through json::dump escapes quotes and control characters in the name.
    const QByteArray payload = json::dump(Json{{"name", name}});
    const QByteArray body = co_await request("POST", QStringLiteral("/1/users"), payload);
    co_return teamReply(body, &userFromJson);
}

// The POST has no body, as the path alone names the member. The reply is the full user record, and
// the token to use from now on is the one in it.
QCoro::Task<VelmoraTeamServerAPI::User> VelmoraTeamServerAPI::resetUserToken(qint64 userId) const
{
    const QByteArray body =
        co_await request("POST", QStringLiteral("/1/users/%1/reset").arg(userId), std::nullopt);
    co_return teamReply(body, &userFromJson);
}

QCoro::Task<> VelmoraTeamServerAPI::deleteUser(qint64 userId) const
{
    const QByteArray body = co_await request("DELETE", QStringLiteral("/1/users/%1").arg(userId), std::nullopt);
    // By now validate() has accepted the reply, so a refused deletion has already thrown. The 0
    // only gives the reader something to return.
    teamReply(body, [](const Json &) { return 0; }); // any JSON, dropped
}

QCoro::Task<QList<VelmoraTeamServerAPI::ApiKey>> VelmoraTeamServerAPI::fetchKeys() const
{
    const QByteArray body = co_await request("GET", QStringLiteral("/1/keys"), std::nullopt);
    co_return teamReply(body, [](const Json &json) { return accounts::listFromJson(json, &apiKeyFromJson); });
}

QCoro::Task<VelmoraTeamServerAPI::ApiKey> VelmoraTeamServerAPI::createKey(QString name, QString key) const
{
    // The name is sent even when it is empty, although the record that comes back may have none.
    const QByteArray payload = json::dump(Json{{"name", name}, {"key", key}});
    const QByteArray body = co_await request("POST", QStringLiteral("/1/keys"), payload);
    co_return teamReply(body, &apiKeyFromJson);
}

QCoro::Task<> VelmoraTeamServerAPI::deleteKey(qint64 keyId) const
{
    const QByteArray body = co_await request("DELETE", QStringLiteral("/1/keys/%1").arg(keyId), std::nullopt);
    teamReply(body, [](const Json &) { return 0; });
}

QCoro::Task<QList<VelmoraTeamServerAPI::Usage>> VelmoraTeamServerAPI::fetchUsages() const
{
    // The date is read once, before the call is sent, so both ends of the period derive from the
    // same day even if midnight passes meanwhile. An empty today function falls back to the
    // system's local date.
    const QDate today = m_options.today ? m_options.today() : QDate::currentDate();
    const QByteArray body = co_await request("GET", usagesPath(today), std::nullopt);
    co_return teamReply(body, [](const Json &json) { return accounts::listFromJson(json, &usageFromJson); });
}

} // namespace velmora
