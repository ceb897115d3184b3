#pragma once

// Runs command-line programs as children of the application: their output
// collected whole, or handed to callbacks as it comes, then the exit status.
// A command is found along a search path (the login shell's when asked);
// one found nowhere is handed to the user's shell, quoted so that it stays one
// command with its arguments. A non-zero exit status is a result, not an
// error; a program that cannot be started throws ProcessStartError. Main
// thread; the callbacks run there too.

#include "MCPClients/ProcessHelper.h"

#include <functional>

namespace velmora {

class ProcessManager {
public:
    using OutputHandler = std::function<void(const QString &chunk)>;

    QCoro::Task<CommandResult> executeCommand(QString command, QStringList arguments,
                                              std::optional<QMap<QString, QString>> environment,
                                              std::optional<QString> currentDirectoryPath, bool mergeStderr);
    // Chunks are decoded as they arrive; a character split between two reads
    // is kept whole, and everything the child wrote arrives before the status.
    QCoro::Task<int> executeCommandWithStream(QString command, QStringList arguments,
                                              std::optional<QMap<QString, QString>> environment,
                                              std::optional<QString> currentDirectoryPath, OutputHandler onOutput,
                                              OutputHandler onError);

    QCoro::Task<QString> loginShellPath() { return ProcessHelper::loginShellPath(); }
    std::optional<QString> findExecutable(const QString &command, const std::optional<QString> &searchPath = std::nullopt)
    {
        return ProcessHelper::findExecutable(command, searchPath);
    }
    QCoro::Task<std::optional<QString>> findExecutableInLoginShellPath(QString command)
    {
        return ProcessHelper::findExecutableInLoginShellPath(std::move(command));
    }

    QCoro::Task<int> runCommandWithStream(QString command, QStringList arguments,
                                          std::optional<QMap<QString, QString>> environment,
                                          std::optional<QString> currentDirectoryPath, bool useLoginShell,
                                          OutputHandler onOutput, OutputHandler onError);
    QCoro::Task<CommandResult> runCommand(QString command, QStringList arguments,
                                          std::optional<QMap<QString, QString>> environment,
                                          std::optional<QString> currentDirectoryPath, bool useLoginShell,
                                          bool mergeStderr);
    QCoro::Task<CommandResult> runInLoginShell(QString command, QStringList arguments,
                                               std::optional<QMap<QString, QString>> environment,
                                               std::optional<QString> currentDirectoryPath, bool mergeStderr);
    QCoro::Task<int> runInLoginShellWithStream(QString command, QStringList arguments,
                                               std::optional<QMap<QString, QString>> environment,
                                               std::optional<QString> currentDirectoryPath, OutputHandler onOutput,
                                               OutputHandler onError);

    // The command and its arguments as one line for "sh -c", each word quoted.
    static QString shellCommandLine(const QString &command, const QStringList &arguments);

private:
    struct Plan {
        QString program;
        QStringList arguments;
        QMap<QString, QString> environment;
    };
    // Where the command runs and with what: the executable found, else the
    // user's shell with the quoted command line.
    static QCoro::Task<Plan> plan(QString command, QStringList arguments,
                                  std::optional<QMap<QString, QString>> environment, bool useLoginShell,
                                  bool lookUpInLoginShell);
};

} // namespace velmora
