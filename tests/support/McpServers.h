#pragma once

// The pinned npm MCP servers (node_modules/@modelcontextprotocol) as test
// peers: their paths, and one started over HTTP on a free loopback port and
// ended with the object.

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace velmora::test {

struct McpServers {
    static QString nodeProgram();
    static QString sourceDir();
    // The script of a package under node_modules, e.g. "server-everything/dist/index.js".
    static QString script(const QString &relative);
    static QString everything() { return script(QStringLiteral("server-everything/dist/index.js")); }
    static QString filesystem() { return script(QStringLiteral("server-filesystem/dist/index.js")); }
    static QString memory() { return script(QStringLiteral("server-memory/dist/index.js")); }
    // Empty when node and the packages are there, else why not.
    static QString unavailableReason();
    // A loopback port nobody listens on right now.
    static quint16 freePort();
};

// server-everything over "sse" or "streamableHttp", listening on 127.0.0.1.
class HttpMcpServer {
public:
    explicit HttpMcpServer(const QString &transport);
    ~HttpMcpServer();

    bool isReady() const { return m_ready; }
    QString error() const { return m_error; }
    QUrl url(const QString &path) const;

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    bool m_ready = false;
    QString m_error;
};

} // namespace velmora::test
