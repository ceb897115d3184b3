#pragma once

// The administration client of a self-hosted team server: create the first
// administrator (root), read the caller, list, create and delete members and
// API keys, give a member a new token, and read each member's spending over
// the last thirty days.
//
// A client holds an address and a token and nothing else; build one per
// action or load and keep it alive while its calls are awaited. Calls run on
// the calling thread's HttpClient and never block it. The server's error body
// ({"error": text}) fails a call whatever the status; only status 200 is a
// success. A bearer token never goes over plain http to another machine unless
// the user accepted that for this server (Options::allowInsecure).

#include "Foundation/JsonFwd.h"
#include "Velmora/Accounts/VelmoraApiError.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

class VelmoraTeamServerAPI {
public:
    struct User {
        qint64 id = 0;
        QString name;
        QString token;
        friend bool operator==(const User &, const User &) = default;
    };
    struct ApiKey {
        qint64 id = 0;
        std::optional<QString> name;
        QString key;
        friend bool operator==(const ApiKey &, const ApiKey &) = default;
    };
    // The server sends the cost as a JSON string; it is kept as that text.
    struct Usage {
        qint64 userId = 0;
        QString cost;
        friend bool operator==(const Usage &, const Usage &) = default;
    };
    struct Empty {};

    struct Options {
        // The user accepted that tokens go unencrypted to this plain-http server.
        bool allowInsecure = false;
        // The local date the thirty-day usage period ends on (tests fix it).
        std::function<QDate()> today;
    };

    VelmoraTeamServerAPI(std::optional<QString> domain, std::optional<QString> rootToken);
    VelmoraTeamServerAPI(std::optional<QString> domain, std::optional<QString> rootToken, Options options);

    const std::optional<QString> &domain() const { return m_domain; }
    const std::optional<QString> &rootToken() const { return m_rootToken; }

    // POST <normalised address>/1/users/init, without authorisation. 403 means
    // the server has its administrator already (superUserExist).
    QCoro::Task<User> initRootUser(QString domain) const;
    QCoro::Task<User> fetchMe() const;
    QCoro::Task<QList<User>> fetchUsers() const;
    QCoro::Task<User> createUser(QString name) const;
    QCoro::Task<User> resetUserToken(qint64 userId) const;
    QCoro::Task<> deleteUser(qint64 userId) const;
    QCoro::Task<QList<ApiKey>> fetchKeys() const;
    QCoro::Task<ApiKey> createKey(QString name, QString key) const;
    QCoro::Task<> deleteKey(qint64 keyId) const;
    // The last thirty days up to tomorrow.
    QCoro::Task<QList<Usage>> fetchUsages() const;

    // Trims white space; keeps a leading "http://" or "https://" (exactly so
    // written), else puts "https://" in front.
    static QString normalizeDomain(const QString &typed);
    // The address initRootUser talks to, and the form a team is stored in:
    // normalised, without slashes at either end.
    static QString baseAddress(const QString &typed);
    // "/1/usages?from=<today - 30 days>&to=<today + 1 day>", Gregorian ISO
    // dates in ASCII digits whatever the locale.
    static QString usagesPath(const QDate &today);

    // Throws the server's error ({"error": text} at any status) or
    // "http error: <status>" for any status but 200.
    static void validate(const QByteArray &body, int status);

    // Strict record readers: every named member present and of its type.
    static User userFromJson(const Json &json);
    static ApiKey apiKeyFromJson(const Json &json);
    static Usage usageFromJson(const Json &json);
    static Json toJson(const User &user);
    static Json toJson(const ApiKey &key);
    static Json toJson(const Usage &usage);

private:
    QCoro::Task<QByteArray> request(QByteArray method, QString path, std::optional<QByteArray> body) const;

    std::optional<QString> m_domain;
    std::optional<QString> m_rootToken;
    Options m_options;
};

} // namespace velmora
