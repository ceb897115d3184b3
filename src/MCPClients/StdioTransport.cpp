#include "MCPClients/StdioTransport.h"

#include "Foundation/Logger.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/ProcessHelper.h"
#include "Threading/EventChannel.h"

#include <QProcess>

namespace velmora {

namespace {

constexpr qsizetype stderrTailBytes = 4096;
// A message longer than this is no message a tool server sends.
constexpr qsizetype maxMessageBytes = 64 * 1024 * 1024;

Logger &stdioLogger()
{
    static Logger logger(QStringLiteral("mcp.transport.stdio"));
    return logger;
}

} // namespace

StdioTransport::StdioTransport(QString program, QStringList arguments, QProcessEnvironment environment)
    : m_program(std::move(program)), m_arguments(std::move(arguments)), m_environment(std::move(environment)),
      m_lines(maxMessageBytes)
{
}

StdioTransport::~StdioTransport()
{
    close();
}

qint64 StdioTransport::processId() const
{
    return m_process ? m_process->processId() : 0;
}

QCoro::Task<> StdioTransport::open(std::stop_token stop)
{
    if (m_process || m_closed)
        throw MCPError::initializationFailed(QStringLiteral("failed to start process"));
    m_process = new QProcess();
    m_process->setProgram(m_program);
    m_process->setArguments(m_arguments);
    m_process->setProcessEnvironment(m_environment);
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    ProcessHelper::bindChildToParent(*m_process);

    auto [channel, producer] = EventChannel<bool>::create();
    QObject::connect(m_process, &QProcess::started, m_process, [producer] {
        producer.yield(true);
        producer.finish();
    });
    QObject::connect(m_process, &QProcess::errorOccurred, m_process, [producer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            producer.fail(MCPError::initializationFailed(QStringLiteral("failed to start process")));
    });
    QObject::connect(m_process, &QProcess::readyReadStandardOutput, m_process, [this] { readOutput(); });
    QObject::connect(m_process, &QProcess::readyReadStandardError, m_process, [this] { readErrors(); });
    QObject::connect(m_process, &QProcess::finished, m_process,
                     [this](int exitCode, QProcess::ExitStatus) { childEnded(exitCode); });
    m_process->start();
    co_await channel.next(stop);
}

QCoro::Task<> StdioTransport::send(QByteArray message, std::stop_token)
{
    if (m_closed || !m_process || m_process->state() != QProcess::Running)
        throw MCPError::connectionClosed(QStringLiteral("the server process is not running"));
    message.append('\n');
    m_process->write(message);
    co_return;
}

void StdioTransport::close()
{
    if (m_closed)
        return;
    m_closed = true;
    onMessage = nullptr;
    onClosed = nullptr;
    ProcessHelper::retire(std::exchange(m_process, nullptr));
}

void StdioTransport::readOutput()
{
    if (!m_process)
        return;
    const QByteArray chunk = m_process->readAllStandardOutput();
    try {
        m_lines.feed(chunk, [this](QByteArrayView line) {
            if (!line.trimmed().isEmpty() && onMessage)
                onMessage(line.toByteArray());
        });
    } catch (const LineTooLongError &e) {
        VLOG_WARNING(stdioLogger(), e.message());
    }
}

void StdioTransport::readErrors()
{
    if (!m_process)
        return;
    m_stderrTail.append(m_process->readAllStandardError());
    if (m_stderrTail.size() > stderrTailBytes)
        m_stderrTail = m_stderrTail.right(stderrTailBytes);
}

void StdioTransport::childEnded(int exitCode)
{
    readOutput();
    readErrors();
    if (!m_stderrTail.isEmpty())
        VLOG_DEBUG(stdioLogger(), QStringLiteral("%1 ended with %2; its last diagnostics: %3")
                                      .arg(m_program)
                                      .arg(exitCode)
                                      .arg(QString::fromUtf8(m_stderrTail)));
    if (auto closed = std::exchange(onClosed, nullptr))
        closed(std::make_exception_ptr(MCPError::processExited(exitCode)));
}

} // namespace velmora
