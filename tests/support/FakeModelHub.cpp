/*
 * Plays a model hub over a scripted HTTP server, from repositories the test keeps in memory. The
 * setters store files, faults and canned answers under one mutex, and answer() reads them under
 * the same mutex. It tries the forced failures first, then the search, the file list, the redirect
 * and the file bytes, and ends in a 404. tree() builds the list with its checksums, while file()
 * turns stored bytes, a Range header and a pending fault into a script for the server.
 */
#include "support/FakeModelHub.h"

#include <QCryptographicHash>
#include <QUrl>

namespace velmora::test {

FakeModelHub::FakeModelHub()
{
    // The handler uses the other members through this. m_server is declared last, so it is
    // destroyed before the mutex and maps the handler reads.
    m_server.setHandler([this](const RecordedRequest &request) { return answer(request); });
}

void FakeModelHub::addFile(const QString &repositoryId, const QString &path, QByteArray content)
{
    std::lock_guard lock(m_mutex);
    // Only the content is replaced: operator[] makes a missing entry and keeps the faults of an
    // existing one, so a fault may be set before or after its file is added.
    m_repositories[repositoryId][path].content = std::move(content);
}

void FakeModelHub::corruptChecksum(const QString &repositoryId, const QString &path)
{
    std::lock_guard lock(m_mutex);
    m_repositories[repositoryId][path].corrupt = true;
}

void FakeModelHub::cutAfter(const QString &repositoryId, const QString &path, qsizetype bytes)
{
    std::lock_guard lock(m_mutex);
    m_repositories[repositoryId][path].cutAfter = bytes;
}

void FakeModelHub::holdAfter(const QString &repositoryId, const QString &path, qsizetype bytes,
                             const QByteArray &gate)
{
    std::lock_guard lock(m_mutex);
    m_repositories[repositoryId][path].holdAfter = std::make_pair(bytes, gate);
}

void FakeModelHub::throttle(qsizetype piece, int pauseMs)
{
    std::lock_guard lock(m_mutex);
    m_piece = piece;
    m_pauseMs = pauseMs;
}

void FakeModelHub::failPath(const QByteArray &prefix, int status, QByteArray body)
{
    std::lock_guard lock(m_mutex);
    m_failures.append({prefix, {status, std::move(body)}});
}

void FakeModelHub::redirectFiles(bool on, QUrl cdn)
{
    std::lock_guard lock(m_mutex);
    m_redirect = on;
    m_cdn = std::move(cdn);
}

void FakeModelHub::setSearchAnswer(int status, QByteArray body)
{
    std::lock_guard lock(m_mutex);
    m_search = {status, std::move(body)};
}

QStringList FakeModelHub::rangesAsked() const
{
    std::lock_guard lock(m_mutex);
    return m_ranges;
}

std::optional<HttpScript> FakeModelHub::answer(const RecordedRequest &request)
{
    // Covers tree() and file() too, which take no lock of their own. It is released once the
    // script is built, so a download held at a gate does not block the setters.
    std::lock_guard lock(m_mutex);
    const QString path = QUrl::fromPercentEncoding(request.path);
    // The first match in order of adding wins and stays in force. The prefix is compared with the
    // path as sent, before percent-decoding.
    for (const auto &[prefix, failure] : m_failures) {
        if (request.path.startsWith(prefix))
            return HttpScript::json(failure.first, failure.second);
    }
    if (path == u"/api/models")
        return HttpScript::json(m_search.first, m_search.second);
    if (path.startsWith(QLatin1String("/api/models/")) && path.endsWith(QLatin1String("/tree/main"))) {
        // Drops the 12 characters of "/api/models/" and the 10 of "/tree/main":
        // "/api/models/a/b/tree/main" has 25, which leaves the 3 of "a/b".
        const QString id = path.mid(12, path.size() - 12 - 10);
        if (!m_repositories.contains(id))
            return HttpScript::json(404, R"({"error":"Repository not found"})");
        return tree(id);
    }
    const qsizetype resolve = path.indexOf(QLatin1String("/resolve/main/"));
    if (resolve > 0 && m_redirect) {
        // Built from the undecoded path so that its escapes survive. Skipping 13 of the 14
        // characters of "/resolve/main/" keeps the last slash: "/a/b/resolve/main/f.gguf" becomes
        // "/cdn/a/b/f.gguf".
        const QByteArray target = "/cdn" + request.path.left(request.path.indexOf("/resolve/main/"))
            + request.path.mid(request.path.indexOf("/resolve/main/") + 13);
        const QByteArray location = m_cdn.isEmpty() ? target : m_cdn.resolved(QUrl::fromEncoded(target)).toEncoded();
        return HttpScript().head(302, {{"Location", location}}, BodyFraming::ContentLength, 0);
    }
    if (path.startsWith(QLatin1String("/cdn/"))) {
        const QString rest = path.mid(5);
        const QString id = rest.section(u'/', 0, 1);
        const QString filePath = rest.section(u'/', 2);
        auto repo = m_repositories.find(id);
        if (repo == m_repositories.end() || !repo->contains(filePath))
            return HttpScript::json(404, R"({"error":"Entry not found"})");
        return file((*repo)[filePath], request);
    }
    if (resolve > 0) {
        const QString id = path.mid(1, resolve - 1);
        const QString filePath = path.mid(resolve + 14);
        auto repo = m_repositories.find(id);
        if (repo == m_repositories.end() || !repo->contains(filePath))
            return HttpScript::json(404, R"({"error":"Entry not found"})");
        return file((*repo)[filePath], request);
    }
    return HttpScript::json(404, R"({"error":"not found"})");
}

HttpScript FakeModelHub::tree(const QString &repositoryId)
{
    QByteArray json = "[";
    bool first = true;
    for (auto it = m_repositories[repositoryId].cbegin(); it != m_repositories[repositoryId].cend(); ++it) {
        // The extra byte changes both hashes, while the sizes listed below stay those of the real
        // content.
        const QByteArray content = it->corrupt ? it->content + "x" : it->content;
        const bool large = it.key().endsWith(QLatin1String(".gguf"));
        // Git's blob id: SHA-1 over "blob", the size, a zero byte and the content.
        const QByteArray blob = QCryptographicHash::hash(
            QByteArray("blob ") + QByteArray::number(content.size()) + QByteArray(1, '\0') + content,
            QCryptographicHash::Sha1);
        QByteArray entry = R"({"type":"file","oid":")" + blob.toHex() + R"(","size":)"
            + QByteArray::number(it->content.size()) + R"(,"path":")" + it.key().toUtf8() + '"';
        if (large) {
            entry += R"(,"lfs":{"oid":")" + QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()
                + R"(","size":)" + QByteArray::number(it->content.size()) + R"(,"pointerSize":134})";
        }
        entry += '}';
        json += (first ? "" : ",") + entry;
        first = false;
    }
    json += "]";
    return HttpScript::json(200, json);
}

HttpScript FakeModelHub::file(File &file, const RecordedRequest &request)
{
    const QByteArray range = request.header("Range").value_or(QByteArray());
    m_ranges.append(QString::fromLatin1(range));
    qsizetype from = 0;
    // For "bytes=100-", 10 characters long, mid(6, 3) gives 100. A range with an end is not taken:
    // from stays 0 and the whole file goes out with 200.
    if (range.startsWith("bytes=") && range.endsWith('-'))
        from = range.mid(6, range.size() - 7).toLongLong();
    if (from >= file.content.size() && from > 0)
        return HttpScript::text(416, "");
    const QByteArray rest = file.content.mid(from);
    HeaderList headers = {{"Content-Type", "application/octet-stream"}};
    HttpScript script;
    if (from > 0) {
        headers.append({"Content-Range", "bytes " + QByteArray::number(from) + "-"
                                             + QByteArray::number(file.content.size() - 1) + "/"
                                             + QByteArray::number(file.content.size())});
    }
    script.head(from > 0 ? 206 : 200, headers, BodyFraming::ContentLength, rest.size());
    auto send = [&](const QByteArray &bytes) {
        if (m_piece > 0 && bytes.size() > m_piece) {
            QList<qsizetype> cuts;
            // With pieces of 4, a body of 10 bytes is cut at 4 and 8 and goes out as 4, 4 and 2.
            for (qsizetype at = m_piece; at < bytes.size(); at += m_piece)
                cuts.append(at);
            script.bodySplitAt(bytes, cuts, m_pauseMs);
        } else if (!bytes.isEmpty()) {
            script.body(bytes);
        }
    };
    // Taking the fault out of the file makes it work once, so a retry gets its bytes in full.
    // Counts start at the range asked for, not at the file's start. If both faults are set, the
    // cut goes first and the hold waits for the next request.
    if (auto cut = std::exchange(file.cutAfter, std::nullopt)) {
        send(rest.left(*cut));
        script.wait(20).reset();
    } else if (auto hold = std::exchange(file.holdAfter, std::nullopt)) {
        send(rest.left(hold->first));
        script.waitForGate(hold->second);
        send(rest.mid(hold->first));
    } else {
        send(rest);
    }
    return script;
}

} // namespace velmora::test
