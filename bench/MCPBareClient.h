#pragma once

// The bare MCP client the benchmarks hold ours against: one line written and
// lines read with blocking calls on the pipes, against server-everything.

#include "MCPClients/ProcessHelper.h"

#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>

#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace velmora::bench {

inline QString everything()
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/node_modules/@modelcontextprotocol/server-everything/dist/index.js");
}

// A child on two pipes, spoken to in lines with blocking reads and writes;
// its standard error goes to /dev/null. It gets this process's environment,
// or the one given.
class PipedChild {
public:
    explicit PipedChild(const std::vector<std::string> &arguments, const QProcessEnvironment *environment = nullptr)
    {
        std::vector<std::string> variables;
        std::vector<char *> envp;
        if (environment) {
            for (const QString &variable : environment->toStringList())
                variables.push_back(variable.toStdString());
            for (std::string &variable : variables)
                envp.push_back(variable.data());
            envp.push_back(nullptr);
        }
        int in[2], out[2];
        ::pipe2(in, O_CLOEXEC);
        ::pipe2(out, O_CLOEXEC);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string node = QStandardPaths::findExecutable(QStringLiteral("node")).toStdString();
        std::vector<char *> argv{const_cast<char *>(node.c_str())};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        ::posix_spawn(&m_pid, node.c_str(), &actions, nullptr, argv.data(), environment ? envp.data() : environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_write = in[1];
        m_read = out[0];
    }
    ~PipedChild()
    {
        ::close(m_write);
        ::close(m_read);
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }

    void send(const std::string &text) { ::write(m_write, text.data(), text.size()); }
    std::string readLine()
    {
        while (true) {
            const auto end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            char chunk[65536];
            const ssize_t n = ::read(m_read, chunk, sizeof chunk);
            if (n <= 0)
                return {};
            m_buffer.append(chunk, size_t(n));
        }
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = 0;
    int m_write = -1;
    int m_read = -1;
    std::string m_buffer;
};

// The environment our client gives its servers (but the search path, which is
// the login shell's): the bare client's server gets it too, since what a
// server inherits changes its start-up (this process's environment may name
// extra certificates for node to load, say).
inline const QProcessEnvironment &serverEnvironment()
{
    static const QProcessEnvironment environment =
        ProcessHelper::childEnvironment(QString::fromLocal8Bit(qgetenv("PATH")), {});
    return environment;
}

// The bare client: one line out, read lines until the answer.
class BareClient {
public:
    BareClient() : m_server({everything().toStdString(), "stdio"}, &serverEnvironment()) {}

    void request(int id, const std::string &method, const std::string &params)
    {
        send("{\"jsonrpc\":\"2.0\",\"id\":" + std::to_string(id) + ",\"method\":\"" + method + "\",\"params\":" + params + "}\n");
        const std::string a = "\"id\":" + std::to_string(id) + "}", b = "\"id\":" + std::to_string(id) + ",";
        while (true) {
            const std::string line = m_server.readLine();
            if (line.empty() || line.find(a) != std::string::npos || line.find(b) != std::string::npos)
                return;
        }
    }
    void send(const std::string &text) { m_server.send(text); }
    pid_t pid() const { return m_server.pid(); }

private:
    PipedChild m_server;
};

// Connects bare: start its server, initialize, list the tools.
inline void connectBare(BareClient &bare)
{
    bare.request(1, "initialize",
                 R"({"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bare","version":"1"}})");
    bare.send("{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n");
    bare.request(2, "tools/list", "{}");
}

} // namespace velmora::bench
