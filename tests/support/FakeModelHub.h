#pragma once

// A model hub on loopback for the local-model tests, over ScriptedHttpServer:
// the file list of a repository ("/api/models/<id>/tree/main"), its files
// ("/<id>/resolve/main/<path>", with Range requests answered 206), and the
// search ("/api/models?search=..."). Faults on demand: a status for a path, a
// malformed answer, a file that is cut off (the connection reset) after some
// bytes, one that is held at a gate after some bytes, slow delivery, and a
// listed checksum that does not match.

#include "support/ScriptedHttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>

#include <mutex>
#include <optional>

namespace velmora::test {

class FakeModelHub {
public:
    FakeModelHub();

    QUrl url() const { return m_server.url("/"); }
    ScriptedHttpServer &server() { return m_server; }

    // A repository file; files of "mmproj" or ".gguf" names are listed as
    // large-file-storage entries with their SHA-256.
    void addFile(const QString &repositoryId, const QString &path, QByteArray content);
    // The listed SHA-256 of a file is that of other bytes.
    void corruptChecksum(const QString &repositoryId, const QString &path);

    // The next request for that file's bytes sends this many, then resets the connection.
    void cutAfter(const QString &repositoryId, const QString &path, qsizetype bytes);
    // The next request for that file's bytes sends this many, then waits for gate.
    void holdAfter(const QString &repositoryId, const QString &path, qsizetype bytes, const QByteArray &gate);
    // File bytes arrive in pieces of this size, pauseMs apart.
    void throttle(qsizetype piece, int pauseMs);
    // Any request whose path starts with prefix is answered with this status and body.
    void failPath(const QByteArray &prefix, int status, QByteArray body = "{}");
    // The answer of "/api/models" (the search); recorded requests show the query.
    void setSearchAnswer(int status, QByteArray body);

    // File requests are redirected (302) to "/cdn/<id>/<path>" on the server at cdn
    // (this one when none is given), as the real hub sends file bytes from elsewhere.
    void redirectFiles(bool on, QUrl cdn = {});

    // The byte ranges asked for files (the Range header, or "" for the whole file).
    QStringList rangesAsked() const;

private:
    struct File {
        QByteArray content;
        bool corrupt = false;
        std::optional<qsizetype> cutAfter;
        std::optional<std::pair<qsizetype, QByteArray>> holdAfter;
    };
    std::optional<HttpScript> answer(const RecordedRequest &request);
    HttpScript tree(const QString &repositoryId);
    HttpScript file(File &file, const RecordedRequest &request);

    mutable std::mutex m_mutex;
    QMap<QString, QMap<QString, File>> m_repositories;
    QList<QPair<QByteArray, std::pair<int, QByteArray>>> m_failures;
    std::pair<int, QByteArray> m_search{200, "[]"};
    bool m_redirect = false;
    QUrl m_cdn;
    qsizetype m_piece = 0;
    int m_pauseMs = 0;
    QStringList m_ranges;
    ScriptedHttpServer m_server;
};

} // namespace velmora::test
