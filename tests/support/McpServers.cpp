/*
 * Finds node and the npm MCP server scripts below the source folder, and runs server-everything as
 * a child process on a loopback port. The HttpMcpServer constructor passes the port to the child
 * in the PORT variable and blocks until that port takes a connection, the child ends or 20 seconds
 * pass; isReady() and error() then tell the outcome. The destructor kills the child.
 */
#include "support/McpServers.h"

#include "support/Await.h"

#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>

namespace velmora::test {

QString McpServers::nodeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

QString McpServers::sourceDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR);
}

QString McpServers::script(const QString &relative)
{
    return sourceDir() + QStringLiteral("/node_modules/@modelcontextprotocol/") + relative;
}

QString McpServers::unavailableReason()
{
    if (nodeProgram().isEmpty())
        return QStringLiteral("node is not on PATH");
    if (!QFileInfo::exists(everything()))
        return QStringLiteral("node_modules/@modelcontextprotocol is missing (run scripts/setup.sh)");
    return {};
}

quint16 McpServers::freePort()
{
    QTcpServer server;
    // Port 0 lets the system choose. The listener closes on return, so that the child can bind the
    // number.
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

HttpMcpServer::HttpMcpServer(const QString &transport)
{
    m_port = McpServers::freePort();
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(McpServers::nodeProgram());
    m_process->setArguments({McpServers::everything(), transport});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PORT"), QString::number(m_port));
    m_process->setProcessEnvironment(environment);
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Discards the output as it comes, so that it does not pile up in QProcess's buffer.
    QObject::connect(m_process.get(), &QProcess::readyRead, m_process.get(), [this] { m_process->readAll(); });
    m_process->start();
    // Ready once the port takes connections (the server logs nothing reliable before).
    m_ready = spinUntil(
        [this] {
            // An ended child will not listen any more, so stop waiting; the check after the loop
            // turns this true into a failure.
            if (m_process->state() == QProcess::NotRunning)
                return true;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, m_port);
            return probe.waitForConnected(100);
        },
        std::chrono::seconds(20));
    if (m_process->state() == QProcess::NotRunning) {
        m_ready = false;
        m_error = QStringLiteral("server-everything %1 ended at once").arg(transport);
    } else if (!m_ready) {
        m_error = QStringLiteral("server-everything %1 did not listen").arg(transport);
    }
}

HttpMcpServer::~HttpMcpServer()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Waiting after the kill reaps the child before its QProcess is destroyed.
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QUrl HttpMcpServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

} // namespace velmora::test
