/*
 * Imitates a team server that hands out members, keys and usage over HTTP, together with three
 * cloud usage routes. Test calls and HTTP requests work on one State under its mutex, so a member
 * added by either side is seen by the other. answer() goes through its checks in a fixed order:
 * one-time replies, cloud routes, creation of root, the caller's token, then the routes for root
 * alone. The order decides which error a bad request gets, so a new route must be put at the right
 * stage.
 */
#include "support/FakeTeamServer.h"

#include "Foundation/Json.h"

#include <QRegularExpression>
#include <QUuid>

namespace velmora::test {

// Shared by the test-side methods and answer(), each of which locks the mutex itself. The mutex is
// not recursive, so none of them may call another while holding it.
struct FakeTeamServer::State {
    mutable std::mutex mutex;
    bool root = false;
    QList<Member> members;
    QList<Key> keys;
    QMap<qint64, QString> spending;
    // Ids count up and are not reused: after member 2 is deleted, the next one still gets 3.
    qint64 nextMember = 1;
    qint64 nextKey = 1;
    QByteArray usageBody = R"({"data":[]})";
    QByteArray recentBody = "[]";
    QByteArray chargesBody = "[]";
    QList<std::pair<QByteArray, HttpScript>> overrides; // "METHOD path" -> reply
};

namespace {

QString freshToken() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

HttpScript error(int status, const char *text)
{
    return HttpScript::json(status, json::dump(Json{{"error", text}}));
}

Json memberJson(const FakeTeamServer::Member &m)
{
    return Json{{"id", m.id}, {"name", m.name}, {"token", m.token}};
}

Json keyJson(const FakeTeamServer::Key &k)
{
    Json json{{"id", k.id}, {"key", k.key}};
    // A key without a name has no "name" field at all, rather than a null one.
    if (k.name)
        json["name"] = *k.name;
    return json;
}

} // namespace

FakeTeamServer::FakeTeamServer() : m_state(std::make_shared<State>())
{
    m_http.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

// The handler captures this, so it is taken off before the members go away.
FakeTeamServer::~FakeTeamServer() { m_http.setHandler({}); }

QString FakeTeamServer::address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_http.port()); }

QString FakeTeamServer::createRoot()
{
    std::lock_guard lock(m_state->mutex);
    if (!m_state->root) {
        m_state->root = true;
        // Root goes to the front, where the return below finds it, and a second call returns the
        // same token. Its id is the next free one: 1 on an empty server, 2 if a member was added
        // first.
        m_state->members.prepend({m_state->nextMember++, QStringLiteral("root"), freshToken()});
    }
    return m_state->members.first().token;
}

bool FakeTeamServer::hasRoot() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->root;
}

QString FakeTeamServer::rootToken() const
{
    std::lock_guard lock(m_state->mutex);
    for (const Member &m : m_state->members)
        if (m.name == QLatin1String("root"))
            return m.token;
    return {};
}

FakeTeamServer::Member FakeTeamServer::addMember(const QString &name)
{
    std::lock_guard lock(m_state->mutex);
    m_state->members.append({m_state->nextMember++, name, freshToken()});
    return m_state->members.last();
}

FakeTeamServer::Key FakeTeamServer::addKey(const std::optional<QString> &name, const QString &key)
{
    std::lock_guard lock(m_state->mutex);
    m_state->keys.append({m_state->nextKey++, name, key});
    return m_state->keys.last();
}

void FakeTeamServer::setSpending(qint64 userId, const QString &cost)
{
    std::lock_guard lock(m_state->mutex);
    m_state->spending.insert(userId, cost);
}

QList<FakeTeamServer::Member> FakeTeamServer::members() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->members;
}

QList<FakeTeamServer::Key> FakeTeamServer::keys() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->keys;
}

void FakeTeamServer::setCloudBodies(QByteArray usage, QByteArray recent, QByteArray charges)
{
    std::lock_guard lock(m_state->mutex);
    // The bodies are sent as they are, without parsing, so a test can also pass malformed JSON.
    // Each call replaces all three.
    m_state->usageBody = std::move(usage);
    m_state->recentBody = std::move(recent);
    m_state->chargesBody = std::move(charges);
}

void FakeTeamServer::failNext(const QByteArray &method, const QByteArray &path, HttpScript reply)
{
    std::lock_guard lock(m_state->mutex);
    // Replies for the same route queue up and are used in the order they were added, one per
    // request.
    m_state->overrides.append({method + ' ' + path, std::move(reply)});
}

int FakeTeamServer::count(const QByteArray &method, const QByteArray &path) const
{
    int n = 0;
    // Counts from the server's own record of requests, so those answered by a failNext() reply can
    // be counted too. State is not read, hence no lock.
    for (const RecordedRequest &r : m_http.requests())
        if (r.method == method && r.path == path)
            ++n;
    return n;
}

std::optional<HttpScript> FakeTeamServer::answer(const RecordedRequest &request)
{
    std::lock_guard lock(m_state->mutex);
    State &s = *m_state;
    const QByteArray route = request.method + ' ' + request.path;
    for (qsizetype i = 0; i < s.overrides.size(); ++i) {
        if (s.overrides.at(i).first == route) {
            // Copied out first, since removeAt() destroys the stored reply. This runs before any
            // token check, so an override also works for a caller without one.
            HttpScript reply = s.overrides.at(i).second;
            s.overrides.removeAt(i);
            return reply;
        }
    }

    // The cloud's routes take any bearer token; no header at all is refused.
    if (request.method == "GET" && (request.path == "/1.1/me/usage" || request.path == "/1/usages/recent"
                                    || request.path == "/1.1/charges")) {
        if (!request.header("Authorization"))
            return HttpScript::json(401, R"({"error":{"message":"missing token"}})");
        return HttpScript::json(200, request.path == "/1.1/me/usage"    ? s.usageBody
                                     : request.path == "/1/usages/recent" ? s.recentBody
                                                                          : s.chargesBody);
    }

    // Comes before the token check because no member need exist yet. The root is made here rather
    // than through createRoot(), which would lock the held mutex again.
    if (route == "POST /1/users/init") {
        if (s.root)
            return error(403, "super user exists");
        s.root = true;
        s.members.prepend({s.nextMember++, QStringLiteral("root"), freshToken()});
        return HttpScript::json(200, json::dump(memberJson(s.members.first())));
    }

    const QByteArray authorization = request.header("Authorization").value_or(QByteArray());
    const Member *caller = nullptr;
    // A missing header gives empty bytes, which match no member, as each comparison has at least
    // "Bearer " in it. caller points into s.members, so it must not be used once that list
    // changes; the routes that change it come after its last use.
    for (const Member &m : s.members)
        if (authorization == "Bearer " + m.token.toUtf8())
            caller = &m;
    if (!caller)
        return error(401, "invalid token");
    if (route == "GET /1/me")
        return HttpScript::json(200, json::dump(memberJson(*caller)));
    // Root is told by its name. The routes below are its alone, while "/1/me" above is open to
    // each member.
    if (caller->name != QLatin1String("root"))
        return error(403, "only root can do this");

    static const QRegularExpression memberPath(QStringLiteral("^/1/users/(\\d+)(/reset)?$"));
    static const QRegularExpression keyPath(QStringLiteral("^/1/keys/(\\d+)$"));
    Json body;
    try {
        // An empty body becomes a null Json, which the is_object() checks below refuse. A
        // malformed one gets 400 on any route from here on, even an unknown one, but only after
        // the token was accepted.
        body = request.body.isEmpty() ? Json() : json::parse(request.body);
    } catch (const std::exception &) {
        return error(400, "body is not JSON");
    }
    if (route == "GET /1/users") {
        Json list = Json::array();
        for (const Member &m : s.members)
            list.push_back(memberJson(m));
        return HttpScript::json(200, json::dump(list));
    }
    if (route == "POST /1/users") {
        if (!body.is_object() || !body.contains("name") || !body["name"].is_string())
            return error(400, "name is required");
        s.members.append({s.nextMember++, QString::fromStdString(body["name"].get<std::string>()), freshToken()});
        return HttpScript::json(200, json::dump(memberJson(s.members.last())));
    }
    if (route == "GET /1/keys") {
        Json list = Json::array();
        for (const Key &k : s.keys)
            list.push_back(keyJson(k));
        return HttpScript::json(200, json::dump(list));
    }
    if (route == "POST /1/keys") {
        if (!body.is_object() || !body.contains("key") || !body["key"].is_string())
            return error(400, "key is required");
        std::optional<QString> name;
        // A name that is not a string counts as no name and is not an error, unlike the key.
        if (body.contains("name") && body["name"].is_string())
            name = QString::fromStdString(body["name"].get<std::string>());
        s.keys.append({s.nextKey++, name, QString::fromStdString(body["key"].get<std::string>())});
        return HttpScript::json(200, json::dump(keyJson(s.keys.last())));
    }
    if (route == "GET /1/usages") {
        // Only the presence of the parameters is checked, with "to" after another one:
        // "from=1&to=2" passes. The period does not filter the costs set by setSpending().
        if (!request.query.contains("from=") || !request.query.contains("&to="))
            return error(400, "from and to are required");
        Json list = Json::array();
        for (auto it = s.spending.cbegin(); it != s.spending.cend(); ++it)
            list.push_back(Json{{"userId", it.key()}, {"cost", it.value()}});
        return HttpScript::json(200, json::dump(list));
    }
    const QString path = QString::fromUtf8(request.path);
    // "/1/users/7/reset" captures "7" and "/reset"; without the suffix the second capture is
    // empty, which tells a reset from a deletion. Other methods on such a path run through the
    // loop and end in the 404.
    if (const auto match = memberPath.match(path); match.hasMatch()) {
        // A number too large for qint64 converts to 0, which no member has since ids start at 1,
        // so it ends in the 404.
        const qint64 id = match.captured(1).toLongLong();
        for (qsizetype i = 0; i < s.members.size(); ++i) {
            if (s.members.at(i).id != id)
                continue;
            if (request.method == "POST" && !match.captured(2).isEmpty()) {
                // The id and name stay; the old token stops working with the next request.
                s.members[i].token = freshToken();
                return HttpScript::json(200, json::dump(memberJson(s.members.at(i))));
            }
            if (request.method == "DELETE" && match.captured(2).isEmpty()) {
                s.members.removeAt(i);
                return HttpScript::json(200, "{}");
            }
        }
        return error(404, "no such user");
    }
    // The method is part of the condition here, so a GET on a key's path falls through to the
    // general "not found".
    if (const auto match = keyPath.match(path); match.hasMatch() && request.method == "DELETE") {
        const qint64 id = match.captured(1).toLongLong();
        for (qsizetype i = 0; i < s.keys.size(); ++i) {
            if (s.keys.at(i).id == id) {
                s.keys.removeAt(i);
                return HttpScript::json(200, "{}");
            }
        }
        return error(404, "no such key");
    }
    return error(404, "not found");
}

} // namespace velmora::test
