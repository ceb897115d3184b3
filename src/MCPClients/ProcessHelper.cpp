/*
 * Finds programs by name and runs them as child processes, without blocking the thread. A lookup
 * turns a name and a PATH string into the first executable file. The login shell's PATH comes from
 * running that shell through executeCommand() and is kept in a table without a lock, so callers
 * must share one thread. A run turns QProcess signals into a channel the coroutine awaits, then
 * reads the buffered output. The child is bound to the application before it starts and handed to
 * retire() when the coroutine ends.
 */
#include "MCPClients/ProcessHelper.h"

#include "MCPClients/Deadline.h"
#include "Threading/EventChannel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace velmora {

namespace {

// The search path of each login shell asked so far, by the shell's path.
QHash<QString, QString> &cachedLoginShellPaths()
{
    static QHash<QString, QString> paths;
    return paths;
}

QString userShell()
{
    const QString fromEnvironment = qEnvironmentVariable("SHELL");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // The account's entry can be missing (null) or name no shell; both cases fall through to
    // /bin/sh.
    if (const passwd *entry = ::getpwuid(::getuid()); entry && entry->pw_shell && *entry->pw_shell)
        return QString::fromLocal8Bit(entry->pw_shell);
    return QStringLiteral("/bin/sh");
}

QString decodeStrictly(const QByteArray &bytes)
{
    // Stateless makes a multi-byte character cut off at the end an error instead of a state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The assignment to QString is what runs the decoder, so hasError() means something only after
    // it. A single bad byte empties the whole text.
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

bool isExecutableFile(const QString &path)
{
    // Directories usually carry the execute bit too, so isFile() is needed to pass them over.
    // Symbolic links are followed to their target.
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

// The variables of the application's environment a child keeps: who and where
// the user is, the locale, and the per-user folders many programs write to.
bool isInheritedVariable(const QString &name)
{
    static const QStringList names{
        QStringLiteral("HOME"),          QStringLiteral("USER"),            QStringLiteral("LOGNAME"),
        QStringLiteral("SHELL"),         QStringLiteral("LANG"),            QStringLiteral("LANGUAGE"),
        QStringLiteral("TZ"),            QStringLiteral("TMPDIR"),          QStringLiteral("XDG_RUNTIME_DIR"),
        QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("XDG_DATA_HOME"), QStringLiteral("XDG_CACHE_HOME"),
        QStringLiteral("XDG_STATE_HOME"), QStringLiteral("XDG_CONFIG_DIRS"), QStringLiteral("XDG_DATA_DIRS"),
    };
    // PATH is left out on purpose of this test: childEnvironment() sets it from its own argument.
    return names.contains(name) || name.startsWith(QLatin1String("LC_"));
}

} // namespace

QString ProcessHelper::pathFromEnvOutput(const QString &envOutput, const QString &fallbackPath, const QString &home)
{
    QString path;
    const QStringList lines = envOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // The match is on the start of the line, so "MANPATH=/x" does not count. The first hit
        // wins, and mid(5) cuts off the five characters of "PATH=".
        if (line.startsWith(QLatin1String("PATH="))) {
            path = line.mid(5);
            break;
        }
    }
    // Covers a missing PATH line, an empty value, and the empty output left by a shell that failed
    // or timed out.
    if (path.isEmpty())
        path = fallbackPath;
    QStringList parts = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // An empty part would mean "the working directory"; never hand that on.
    QStringList extra;
    if (!home.isEmpty())
        extra.append(QDir(home).filePath(QStringLiteral(".local/bin")));
    extra.append(QStringLiteral("/usr/local/bin"));
    // Each missing folder goes to the front, so the last one added comes first: with home /home/u,
    // "/usr/bin" becomes "/usr/local/bin:/home/u/.local/bin:/usr/bin". A folder already listed
    // keeps its place.
    for (const QString &folder : extra) {
        if (!parts.contains(folder))
            parts.prepend(folder);
    }
    return parts.join(QLatin1Char(':'));
}

void ProcessHelper::resetLoginShellPath()
{
    cachedLoginShellPaths().clear();
}

QCoro::Task<QString> ProcessHelper::loginShellPath(std::stop_token stop)
{
    const QString shell = userShell();
    if (const auto cached = cachedLoginShellPaths().constFind(shell); cached != cachedLoginShellPaths().cend())
        co_return *cached;
    const QString fallback = qEnvironmentVariable("PATH");
    QString envOutput;
    try {
        // A login shell whose start-up files wait for input or hang must not
        // hold up a tool: past the bound the application's own path is used.
        Deadline deadline(std::chrono::seconds(5));
        LinkedStop bounded(deadline.token(), stop);
        QCoro::Task<CommandResult> running = executeCommand(shell, {QStringLiteral("-l"), QStringLiteral("-c"),
                                                                          QStringLiteral("env")},
                                                            std::nullopt, std::nullopt, false, bounded.token());
        // The exit status is not looked at: output without a PATH line leads to the fallback
        // anyway.
        const CommandResult result = co_await running;
        envOutput = result.standardOutput;
    } catch (...) {
    }
    throwIfCancelled(stop); // the caller gave up: the shell's answer is unknown, not the fallback
    QString path = pathFromEnvOutput(envOutput, fallback, QDir::homePath());
    // A path built from the fallback is kept as well, so a shell that hung once does not cost five
    // seconds on the next call.
    cachedLoginShellPaths().insert(shell, path);
    co_return path;
}

std::optional<QString> ProcessHelper::findExecutable(const QString &name, const std::optional<QString> &searchPath)
{
    if (name.isEmpty())
        return std::nullopt;
    if (name.startsWith(QLatin1Char('/')))
        return isExecutableFile(name) ? std::optional<QString>(name) : std::nullopt;
    if (name.contains(QLatin1Char('/')))
        return std::nullopt; // a relative path is no program name
    // An absent searchPath means the application's PATH, but a present, empty one gives no folders
    // and so no hit.
    const QString path = searchPath ? *searchPath : qEnvironmentVariable("PATH");
    const QStringList folders = path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // The order of the folders decides between programs of the same name.
    for (const QString &folder : folders) {
        const QString candidate = folder + QLatin1Char('/') + name;
        if (isExecutableFile(candidate))
            return candidate;
    }
    return std::nullopt;
}

// name and stop are taken by value because the coroutine can be suspended after the caller's own
// arguments are gone.
QCoro::Task<std::optional<QString>> ProcessHelper::findExecutableInLoginShellPath(QString name, std::stop_token stop)
{
    if (name.startsWith(QLatin1Char('/')))
        co_return findExecutable(name);
    QCoro::Task<QString> computing = loginShellPath(std::move(stop));
    const QString path = co_await computing;
    co_return findExecutable(name, path);
}

QCoro::Task<std::optional<QString>> ProcessHelper::resolveExecutablePath(QString name, std::stop_token stop)
{
    // No check is made here, unlike in findExecutable(): a wrong absolute path shows up only when
    // the program is started.
    if (name.startsWith(QLatin1Char('/')))
        co_return std::optional<QString>(name);
    // Trying the application's PATH first avoids starting a login shell for most lookups that
    // succeed here.
    if (auto hit = findExecutable(name))
        co_return hit;
    QCoro::Task<std::optional<QString>> searching = findExecutableInLoginShellPath(name, std::move(stop));
    co_return co_await searching;
}

QProcessEnvironment ProcessHelper::childEnvironment(const QString &searchPath, const QMap<QString, QString> &configured)
{
    // Starts empty, so a variable of the application that is not on the inherited list reaches the
    // child only if it is configured.
    QProcessEnvironment environment;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    const QStringList keys = own.keys();
    for (const QString &key : keys) {
        if (isInheritedVariable(key))
            environment.insert(key, own.value(key));
    }
    environment.insert(QStringLiteral("PATH"), searchPath);
    for (auto it = configured.begin(); it != configured.end(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

void ProcessHelper::bindChildToParent(QProcess &process)
{
    const pid_t parent = ::getpid();
    // Must be set before start(). The function runs in the child between fork and exec, where only
    // async-signal-safe calls are allowed: no allocation and no Qt. The kernel sends the signal
    // when the thread that forked ends, so that thread should live as long as the application.
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127); // the parent died before the binding took hold
    });
}

void ProcessHelper::retire(QProcess *process, std::chrono::milliseconds grace)
{
    if (!process)
        return;
    // Drops the earlier connections first, so handlers of the former owner do not run while the
    // child winds down.
    process->disconnect();
    // No finished signal will come any more, so the deletion is scheduled here.
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // The application object becomes the owner, so the QProcess no longer depends on the parent it
    // had.
    process->setParent(QCoreApplication::instance());
    // Reading on keeps the pipes from filling up, which could block the child before it gets to
    // exit.
    QObject::connect(process, &QProcess::readyReadStandardOutput, process, [process] { process->readAllStandardOutput(); });
    QObject::connect(process, &QProcess::readyReadStandardError, process, [process] { process->readAllStandardError(); });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // With process as the context, the timer is dropped if the object is deleted before grace is
    // over.
    QTimer::singleShot(grace, process, [process] { process->kill(); });
    process->closeWriteChannel();
    process->terminate();
}

QCoro::Task<CommandResult> ProcessHelper::executeCommand(QString command, QStringList arguments,
                                                         std::optional<QProcessEnvironment> environment,
                                                         std::optional<QString> workingDirectory, bool mergeStderr,
                                                         std::stop_token stop)
{
    auto *process = new QProcess();
    // Handed to retire() on every way out, so a child still running is ended.
    struct Retire {
        QProcess *process;
        ~Retire() { ProcessHelper::retire(process); }
    } retireOnExit{process};
    if (environment)
        process->setProcessEnvironment(*environment);
    if (workingDirectory)
        process->setWorkingDirectory(*workingDirectory);
    process->setProcessChannelMode(mergeStderr ? QProcess::MergedChannels : QProcess::SeparateChannels);
    // A child that reads its input gets end of file at once instead of waiting for it.
    process->setStandardInputFile(QProcess::nullDevice());
    bindChildToParent(*process);

    auto [channel, producer] = EventChannel<int>::create();
    QObject::connect(process, &QProcess::finished, process, [producer](int code, QProcess::ExitStatus) {
        producer.yield(code);
        producer.finish();
    });
    // FailedToStart is the one error that no finished signal follows, so without this the wait
    // below would not end. A crash still reaches the handler above.
    QObject::connect(process, &QProcess::errorOccurred, process, [producer, command](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            producer.fail(ProcessStartError(QStringLiteral("Cannot start %1").arg(command)));
    });
    process->start(command, arguments);
    // Throws what fail() was given; the guard above then still retires the process.
    const std::optional<int> status = co_await channel.next(stop);
    CommandResult result;
    result.exitStatus = status.value_or(-1);
    result.standardOutput = decodeStrictly(process->readAllStandardOutput());
    if (!mergeStderr)
        result.standardError = decodeStrictly(process->readAllStandardError());
    co_return result;
}

} // namespace velmora
