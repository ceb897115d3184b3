#pragma once

// Running programs the way the user's own shell would find them: the search
// path of the user's login shell, the lookup of an executable along it, the
// environment a child process gets, and running a command to collect its
// output. Main thread; nothing here blocks it.

#include "Foundation/Error.h"

#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

class QProcess;

namespace velmora {

// A program that could not be started (no such file, not executable).
class ProcessStartError : public Error {
public:
    using Error::Error;
};

struct CommandResult {
    QString standardOutput; // empty when the output is not valid UTF-8
    QString standardError;
    int exitStatus = 0;
};

class ProcessHelper {
public:
    // The search path the user's login shell sets up ("$SHELL -l -c env"; the
    // shell of the user's account when SHELL is unset), else the application's
    // own PATH; "~/.local/bin" and "/usr/local/bin" are put in front when it
    // lacks them. Computed once per shell and run of the application: a login
    // shell can take long to start, and its path does not change under a
    // running session.
    // stop ends the wait with Cancelled (and nothing is kept).
    static QCoro::Task<QString> loginShellPath(std::stop_token stop = {});
    // Forgets the computed path (tests).
    static void resetLoginShellPath();
    // The rule of loginShellPath() applied to the output of "env".
    static QString pathFromEnvOutput(const QString &envOutput, const QString &fallbackPath, const QString &home);

    // The full path of an executable file named name along searchPath (the
    // application's PATH when absent). An absolute name is itself when it is
    // an executable file. Empty parts of the path are skipped; directories and
    // files without execute permission are passed over.
    static std::optional<QString> findExecutable(const QString &name,
                                                 const std::optional<QString> &searchPath = std::nullopt);
    static QCoro::Task<std::optional<QString>> findExecutableInLoginShellPath(QString name, std::stop_token stop = {});
    // The program to start for an MCP server command: an absolute path as it
    // is, else the first hit along the application's PATH, then along the
    // login shell's. Nothing when the name is found nowhere: a bare name is
    // never run from the working directory.
    static QCoro::Task<std::optional<QString>> resolveExecutablePath(QString name, std::stop_token stop = {});

    // The environment of a child: the user's identity, home, locale, temporary
    // and desktop folders from the application's environment, PATH set to
    // searchPath, then the configured variables (which may replace any of them).
    static QProcessEnvironment childEnvironment(const QString &searchPath, const QMap<QString, QString> &configured);

    // Runs a program (command is a path; no lookup) and collects its output.
    // Both streams are read as they fill, so a child that writes much to either
    // never stalls. environment: the child's whole environment (inherited when
    // absent). mergeStderr: standard error goes into the output text. Throws
    // ProcessStartError when the program cannot be started; stop ends
    // the child and throws Cancelled.
    static QCoro::Task<CommandResult> executeCommand(QString command, QStringList arguments,
                                                     std::optional<QProcessEnvironment> environment = std::nullopt,
                                                     std::optional<QString> workingDirectory = std::nullopt,
                                                     bool mergeStderr = false, std::stop_token stop = {});

    // Makes the child end with the application: it gets SIGTERM when the
    // application dies, however it dies.
    static void bindChildToParent(QProcess &process);
    // Ends a child that is no longer wanted without waiting for it: SIGTERM
    // now, SIGKILL after grace, its output discarded meanwhile; the QProcess
    // object is deleted once it has ended.
    static void retire(QProcess *process, std::chrono::milliseconds grace = std::chrono::seconds(2));
};

} // namespace velmora
