#pragma once

// MCP over a child process's standard input and output: one JSON-RPC message
// per line each way. Standard error is read as it comes and only its tail is
// kept (for diagnostics), so a child that writes much there never stalls. A
// message longer than 64 MB closes the transport with a malformed message.
// The child ends with the application; close() ends it at once (SIGTERM, then
// SIGKILL) without waiting for it.

#include "Foundation/LineSplitter.h"
#include "MCPClients/MCPTransport.h"

#include <QPointer>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <memory>

namespace velmora {

class ChildProcess;

class StdioTransport : public MCPTransport, public std::enable_shared_from_this<StdioTransport> {
public:
    StdioTransport(QString program, QStringList arguments, QProcessEnvironment environment);
    ~StdioTransport() override;

    // Starts the child. Throws MCPError(initializationFailed, "failed to start
    // process", the program and the reason).
    QCoro::Task<> open(std::stop_token stop) override;
    // Writes the message at once (queued only while the pipe is full).
    QCoro::Task<> send(QByteArray message, bool expectsAnswer, std::stop_token done) override;
    // The same, returning once it is written; the answer to a request of a
    // server that answers within a moment is read before it returns.
    bool sendAtOnce(const QByteArray &message, bool expectsAnswer) override;
    QByteArrayView messageEnd() const override { return "\n"; }
    void close() override;

    // The last few kilobytes the child wrote to standard error.
    QByteArray stderrTail() const;
    // The running child's process id; 0 when none.
    qint64 processId() const;

private:
    void takeOutput(QByteArrayView bytes);
    void childEnded(int exitCode);

    QString m_program;
    QStringList m_arguments;
    QProcessEnvironment m_environment;
    QPointer<ChildProcess> m_child;
    LineSplitter m_lines;
    bool m_closed = false;
    // Whether the server's last answer came within a moment of its request
    // (see send()), and when the last request went out. Not at first: a
    // server just started answers its first request once it is up, and a
    // wait on the spot meanwhile would only hold the thread and wake it.
    bool m_answersQuickly = false;
    std::chrono::steady_clock::time_point m_sentAt;
};

} // namespace velmora
