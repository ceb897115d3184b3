#pragma once

// A team server and the vendor cloud's account API in one scripted local
// peer (ScriptedHttpServer, so plain HTTP on 127.0.0.1; MockttpPeer's
// /loopback/<port> route puts TLS in front of it). It keeps a team's state:
// whether root exists (then /1/users/init answers 403), members with their
// tokens, API keys, and spending per member (cost as a JSON string), and it
// answers the three cloud routes with bodies the test sets. Every call but
// /1/users/init needs "Authorization: Bearer <a member's token>"; the member
// routes are root's alone. A test can put a reply of its own in front of a
// route for the next call (an error body at 200, a 500 page, an empty body...).
//
//     FakeTeamServer server;
//     VelmoraTeamServerAPI api(server.address(), server.rootToken());
//     server.failNext("GET", "/1/keys", HttpScript::json(200, R"({"error":"boom"})"));

#include "support/ScriptedHttpServer.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace velmora::test {

class FakeTeamServer {
public:
    struct Member {
        qint64 id = 0;
        QString name;
        QString token;
    };
    struct Key {
        qint64 id = 0;
        std::optional<QString> name;
        QString key;
    };

    FakeTeamServer();
    ~FakeTeamServer();

    // http://127.0.0.1:<port>
    QString address() const;
    quint16 port() const { return m_http.port(); }
    ScriptedHttpServer &http() { return m_http; }

    // Makes root (as /1/users/init would) and returns its token.
    QString createRoot();
    bool hasRoot() const;
    QString rootToken() const;
    // A member made directly (not through the API); returns it.
    Member addMember(const QString &name);
    Key addKey(const std::optional<QString> &name, const QString &key);
    void setSpending(qint64 userId, const QString &cost);
    QList<Member> members() const;
    QList<Key> keys() const;

    // Cloud bodies: the body of /1.1/me/usage, /1/usages/recent and /1.1/charges.
    void setCloudBodies(QByteArray usage, QByteArray recent = "[]", QByteArray charges = "[]");
    // The next call of that method and path (without query) gets this reply instead.
    void failNext(const QByteArray &method, const QByteArray &path, HttpScript reply);
    // The requests of that method and path seen so far.
    int count(const QByteArray &method, const QByteArray &path) const;

private:
    std::optional<HttpScript> answer(const RecordedRequest &request);

    struct State;
    std::shared_ptr<State> m_state;
    ScriptedHttpServer m_http;
};

} // namespace velmora::test
