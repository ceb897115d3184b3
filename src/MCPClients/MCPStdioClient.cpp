/*
 * Prepares the child process transport for the shared session client: finds the program, gets the
 * login shell's search path and builds the child's environment from it and the given variables. It
 * also restates a process's early exit as a failed initialization.
 */
#include "MCPClients/MCPStdioClient.h"

#include "MCPClients/MCPError.h"
#include "MCPClients/ProcessHelper.h"
#include "MCPClients/StdioTransport.h"

#include <mutex>

#include <signal.h>

namespace velmora {

MCPStdioClient::MCPStdioClient(QString command, QStringList arguments, QMap<QString, QString> env,
                               MCPClientOptions options)
    : MCPSessionClient(options), m_command(std::move(command)), m_arguments(std::move(arguments)),
      m_env(std::move(env))
{
    // Writing to the pipe of a child that has died must fail, not end the application.
    static std::once_flag ignored;
    // The signal setting holds for the whole process, so setting it once, with the first client,
    // is enough.
    std::call_once(ignored, [] { ::signal(SIGPIPE, SIG_IGN); });
}

MCPStdioClient::~MCPStdioClient() = default;

qint64 MCPStdioClient::processId() const
{
    // The weak pointer does not keep the transport alive; once its owners let go, the answer is 0.
    const auto transport = m_transport.lock();
    return transport ? transport->processId() : 0;
}

QCoro::Task<std::shared_ptr<MCPTransport>> MCPStdioClient::makeTransport(std::stop_token stop)
{
    QCoro::Task<std::optional<QString>> resolving = ProcessHelper::resolveExecutablePath(m_command, stop);
    const std::optional<QString> program = co_await resolving;
    if (!program)
        throw MCPError::initializationFailed(
            QStringLiteral("failed to start process \"%1\": it is not on the search path").arg(m_command));
    QCoro::Task<QString> computing = ProcessHelper::loginShellPath(stop);
    const QString searchPath = co_await computing;
    auto transport = std::make_shared<StdioTransport>(*program, m_arguments,
                                                      ProcessHelper::childEnvironment(searchPath, m_env));
    m_transport = transport;
    co_return transport;
}

std::exception_ptr MCPStdioClient::connectFailure(std::exception_ptr error)
{
    // Rethrowing gives access to the type behind the pointer. An MCPError with exit code 1 becomes
    // "process exited too early, code: 1"; any other failure is returned as it came.
    try {
        std::rethrow_exception(error);
    } catch (const MCPError &e) {
        if (e.exitCode())
            return std::make_exception_ptr(
                MCPError::initializationFailed(QStringLiteral("process exited too early, code: %1").arg(*e.exitCode())));
    } catch (...) {
    }
    return error;
}

} // namespace velmora
