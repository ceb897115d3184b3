#pragma once

// An MCP server that is a program on this machine, speaking MCP over its
// standard input and output. The program is looked up along the application's
// search path, then the login shell's; the child gets the user's basic
// environment, the login shell's PATH and the configured variables. A child
// that ends during the handshake fails the connect with its exit status.

#include "MCPClients/MCPSessionClient.h"

#include <QMap>
#include <QStringList>

namespace velmora {

class StdioTransport;

class MCPStdioClient : public MCPSessionClient {
public:
    MCPStdioClient(QString command, QStringList arguments, QMap<QString, QString> env,
                   MCPClientOptions options = MCPClientOptions::defaults());
    ~MCPStdioClient() override;

    // The child's process id while connected; 0 otherwise.
    qint64 processId() const;

protected:
    QCoro::Task<std::shared_ptr<MCPTransport>> makeTransport(std::stop_token stop) override;
    std::exception_ptr connectFailure(std::exception_ptr error) override;

private:
    QString m_command;
    QStringList m_arguments;
    QMap<QString, QString> m_env;
    std::weak_ptr<StdioTransport> m_transport;
};

} // namespace velmora
