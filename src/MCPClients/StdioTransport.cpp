#include "MCPClients/StdioTransport.h"

#include "Foundation/Logger.h"
#include "MCPClients/ChildProcess.h"
#include "MCPClients/MCPError.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// A message longer than this is no message a tool server sends.
constexpr qsizetype maxMessageBytes = 64 * 1024 * 1024;

// How long a request's sender waits on the spot for the answer of a server
// that answers quickly (see send()); the wait ends at the next tick of a
// ticker after it, up to 4 ms later (see ChildProcess::waitForOutput()).
constexpr std::chrono::microseconds answerWaitedOnTheSpot(1000);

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
    return m_child ? m_child->processId() : 0;
}

QByteArray StdioTransport::stderrTail() const
{
    return m_child ? m_child->stderrTail() : QByteArray();
}

QCoro::Task<> StdioTransport::open(std::stop_token)
{
    if (m_child || m_closed)
        throw MCPError::initializationFailed(QStringLiteral("failed to start process \"%1\": it was started already").arg(m_program));
    auto *child = new ChildProcess(QCoreApplication::instance());
    m_child = child;
    std::weak_ptr<StdioTransport> weak = weak_from_this();
    child->onOutput = [weak](QByteArrayView bytes) {
        if (auto self = weak.lock())
            self->takeOutput(bytes);
    };
    child->onExit = [weak](int exitCode) {
        if (auto self = weak.lock())
            self->childEnded(exitCode);
    };
    if (!child->start(m_program, m_arguments, m_environment))
        throw MCPError::initializationFailed(
            QStringLiteral("failed to start process \"%1\": %2").arg(m_program, child->startError()));
    co_return;
}

QCoro::Task<> StdioTransport::send(QByteArray message, bool expectsAnswer, std::stop_token)
{
    sendAtOnce(message, expectsAnswer);
    co_return;
}

bool StdioTransport::sendAtOnce(const QByteArray &message, bool expectsAnswer)
{
    // A child that already ended says how (the handshake reports an early exit by its status).
    if (m_child && m_child->exitCode())
        throw MCPError::processExited(*m_child->exitCode());
    if (m_closed || !m_child || !m_child->isRunning())
        throw MCPError::connectionClosed(QStringLiteral("the server process is not running"));
    // One line each (a message made with its line feed goes in one piece as
    // it is, with the plain write a bare client makes). A child whose input is gone is ending or will not
    // answer: its exit, or the request's time-out, settles the request with
    // the reason.
    static constexpr QByteArrayView lineFeed("\n");
    if (!m_child->write(message, message.endsWith('\n') ? QByteArrayView() : lineFeed) || !expectsAnswer)
        return true;
    // A server that answers within a fraction of a millisecond is waited for
    // here: a wake-up of the event loop costs more than such an answer. One
    // that takes longer is waited for through the loop, and once it has, its
    // next requests are too until an answer comes that fast again.
    m_sentAt = std::chrono::steady_clock::now();
    if (m_answersQuickly) {
        const auto self = shared_from_this(); // what the answer sets off may let go of the transport
        // The answer goes from the read to the session with no hop between.
        const ChildProcess::OutputSink sink{[](void *transport, QByteArrayView bytes) {
                                                auto *self = static_cast<StdioTransport *>(transport);
                                                if (!self->m_closed)
                                                    self->takeOutput(bytes);
                                            },
                                            this};
        m_answersQuickly = m_child->waitForOutput(m_sentAt + answerWaitedOnTheSpot, sink);
    }
    return true;
}

void StdioTransport::close()
{
    if (m_closed)
        return;
    m_closed = true;
    onMessage = nullptr;
    onClosed = nullptr;
    if (ChildProcess *child = m_child) {
        child->close();
        // Not deleted here: this may run inside the child's own output callback.
        child->deleteLater();
    }
}

void StdioTransport::takeOutput(QByteArrayView bytes)
{
    if (!m_answersQuickly && std::chrono::steady_clock::now() - m_sentAt <= answerWaitedOnTheSpot)
        m_answersQuickly = true;
    // Each line is handed on where it lies (the session reads it at once);
    // handing one on may close the transport, which ends the rest (the
    // child's onOutput holds the transport meanwhile).
    try {
        m_lines.feed(bytes, [this](QByteArrayView line) {
            // (A line that starts with a brace, as every message does, is no blank one.)
            if (m_closed || !onMessage || ((line.isEmpty() || line.front() != '{') && line.trimmed().isEmpty()))
                return;
            onMessage(QByteArray::fromRawData(line.data(), line.size()));
        });
    } catch (const LineTooLongError &e) {
        // Nothing after it can be told apart from the rest of it: the calls
        // fail now, with the reason, instead of waiting out their bounds.
        VLOG_WARNING(stdioLogger(), QStringLiteral("%1: %2").arg(m_program, e.message()));
        auto closed = std::exchange(onClosed, nullptr);
        close();
        if (closed)
            closed(std::make_exception_ptr(MCPError::malformedMessage(
                QStringLiteral("a message longer than %1 MB").arg(maxMessageBytes / (1024 * 1024)))));
    }
}

void StdioTransport::childEnded(int exitCode)
{
    const QByteArray tail = stderrTail();
    if (!tail.isEmpty())
        VLOG_DEBUG(stdioLogger(), QStringLiteral("%1 ended with %2; its last diagnostics: %3")
                                      .arg(m_program)
                                      .arg(exitCode)
                                      .arg(QString::fromUtf8(tail)));
    if (auto closed = std::exchange(onClosed, nullptr))
        closed(std::make_exception_ptr(MCPError::processExited(exitCode)));
}

} // namespace velmora
