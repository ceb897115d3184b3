/*
 * Runs the mockttp script under node and learns the port it listens on from its standard output.
 * start() first stops an earlier peer, then launches node with the CA file's path as argument and
 * blocks until the port is read, the process ends or the time is up. url() depends on that port,
 * which is 0 before a successful start and after stop().
 */
#include "support/MockttpPeer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace velmora::test {

namespace {

QString sourceDir()
{
    return QStringLiteral(VELMORA_SOURCE_DIR);
}

QString nodeProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("node"));
}

bool mockttpInstalled()
{
    return QFileInfo::exists(sourceDir() + QStringLiteral("/node_modules/mockttp/package.json"));
}

} // namespace

MockttpPeer::MockttpPeer() = default;

MockttpPeer::~MockttpPeer()
{
    stop();
}

bool MockttpPeer::available()
{
    return !nodeProgram().isEmpty() && mockttpInstalled();
}

QString MockttpPeer::unavailableReason()
{
    if (nodeProgram().isEmpty())
        return QStringLiteral("node is not on PATH");
    if (!mockttpInstalled())
        return QStringLiteral("node_modules/mockttp is missing (run scripts/setup.sh)");
    return {};
}

QString MockttpPeer::caFile() const
{
    return m_dir.filePath(QStringLiteral("mockttp-ca.pem"));
}

QUrl MockttpPeer::url(const QByteArray &pathAndQuery) const
{
    return QUrl::fromEncoded("https://localhost:" + QByteArray::number(m_port) + pathAndQuery);
}

bool MockttpPeer::start(std::chrono::milliseconds timeout)
{
    stop();
    if (!available()) {
        m_error = unavailableReason();
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(sourceDir());
    m_process->setProgram(nodeProgram());
    m_process->setArguments({sourceDir() + QStringLiteral("/tests/support/mockttp-peer.mjs"), caFile()});
    m_process->start();
    if (!m_process->waitForStarted(int(timeout.count()))) {
        m_error = QStringLiteral("node did not start: ") + m_process->errorString();
        return false;
    }
    // The script prints {"port": N} once it listens.
    QDeadlineTimer deadline(timeout);
    QByteArray out;
    while (!deadline.hasExpired()) {
        // Output can arrive in pieces, so it is gathered and the number read once the closing
        // brace is there. In {"port": 8123} the key is at 1 and the brace at 13, so mid(8, 5)
        // gives " 8123", which is trimmed.
        out += m_process->readAllStandardOutput();
        const qsizetype key = out.indexOf("\"port\":");
        if (key >= 0 && out.indexOf('}', key) > key) {
            m_port = quint16(out.mid(key + 7, out.indexOf('}', key) - key - 7).trimmed().toUInt());
            if (m_port != 0)
                return true;
        }
        if (m_process->state() == QProcess::NotRunning)
            break;
        // Slices of at most 200 ms let the loop check the deadline and the process state again.
        m_process->waitForReadyRead(int(std::max<qint64>(1, std::min<qint64>(200, deadline.remainingTime()))));
    }
    // Read stderr before stop(), which destroys the process object.
    m_error = QStringLiteral("mockttp did not report its port; stderr: ")
        + QString::fromLocal8Bit(m_process->readAllStandardError());
    stop();
    return false;
}

void MockttpPeer::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel(); // the script stops when its stdin ends
        // Each step is harsher than the last: 3 s to end by itself, 2 s after terminate(), 2 s
        // after kill(), so about 7 s at most.
        if (!m_process->waitForFinished(3000)) {
            m_process->terminate();
            if (!m_process->waitForFinished(2000)) {
                m_process->kill();
                m_process->waitForFinished(2000);
            }
        }
    }
    m_process.reset();
    m_port = 0;
}

} // namespace velmora::test
