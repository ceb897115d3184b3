/*
 * Plans how a command is to be run, then runs it and returns its collected output or streams it to
 * callbacks. The run functions first await plan(), which settles program, arguments and
 * environment, and pass the result to one of the two execute functions. Those can also be called
 * directly and then run the program as given, without the lookup or the shell fallback. The
 * streaming variant drives a QProcess itself and turns its signals into one awaited exit code,
 * while the collecting variant leaves the work to ProcessHelper.
 */
#include "Velmora/Tools/ProcessManager.h"

#include "Threading/EventChannel.h"

#include <QProcess>
#include <QStringDecoder>

namespace velmora {

namespace {

// Starts from an empty environment, so the result holds the map's entries and nothing of the
// application's own.
QProcessEnvironment toEnvironment(const QMap<QString, QString> &map)
{
    QProcessEnvironment environment;
    for (auto it = map.begin(); it != map.end(); ++it)
        environment.insert(it.key(), it.value());
    return environment;
}

QMap<QString, QString> ownEnvironment()
{
    QMap<QString, QString> map;
    const QProcessEnvironment own = QProcessEnvironment::systemEnvironment();
    const QStringList keys = own.keys();
    for (const QString &key : keys)
        map.insert(key, own.value(key));
    return map;
}

// Reads the application's own environment, not the one meant for the child. An unset and an empty
// SHELL both lead to /bin/bash.
QString fallbackShell()
{
    const QString shell = qEnvironmentVariable("SHELL");
    return shell.isEmpty() ? QStringLiteral("/bin/bash") : shell;
}

} // namespace

QString ProcessManager::shellCommandLine(const QString &command, const QStringList &arguments)
{
    const auto quote = [](const QString &word) {
        QString quoted = word;
        // Nothing is special to the shell inside single quotes except the quote itself, so each
        // one closes the word, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
        quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
        return QLatin1Char('\'') + quoted + QLatin1Char('\'');
    };
    // The command is quoted like its arguments, so echo with the argument "a b" gives 'echo' 'a
    // b'. An empty argument becomes '' and keeps its place.
    QStringList words{quote(command)};
    for (const QString &argument : arguments)
        words.append(quote(argument));
    return words.join(QLatin1Char(' '));
}

QCoro::Task<CommandResult> ProcessManager::executeCommand(QString command, QStringList arguments,
                                                          std::optional<QMap<QString, QString>> environment,
                                                          std::optional<QString> currentDirectoryPath, bool mergeStderr)
{
    // An absent environment stays absent, which is not the same as an empty map: that one becomes
    // an empty environment.
    std::optional<QProcessEnvironment> childEnvironment;
    if (environment)
        childEnvironment = toEnvironment(*environment);
    QCoro::Task<CommandResult> running = ProcessHelper::executeCommand(command, arguments, childEnvironment,
                                                                       currentDirectoryPath, mergeStderr);
    co_return co_await running;
}

QCoro::Task<int> ProcessManager::executeCommandWithStream(QString command, QStringList arguments,
                                                          std::optional<QMap<QString, QString>> environment,
                                                          std::optional<QString> currentDirectoryPath,
                                                          OutputHandler onOutput, OutputHandler onError)
{
    auto process = std::make_unique<QProcess>();
    // Without this call QProcess lets the child inherit the application's environment; a given map
    // replaces it entirely.
    if (environment)
        process->setProcessEnvironment(toEnvironment(*environment));
    if (currentDirectoryPath)
        process->setWorkingDirectory(*currentDirectoryPath);
    // A child that reads its input sees end of file at once and does not wait for text that nobody
    // will send.
    process->setStandardInputFile(QProcess::nullDevice());
    ProcessHelper::bindChildToParent(*process);
    // Each stream needs a decoder of its own, because a decoder holds back the bytes of an
    // unfinished character. If a read ends after C3, the first byte of "é", that byte yields no
    // text until A9 arrives with the next read.
    QStringDecoder outDecoder(QStringDecoder::Utf8);
    QStringDecoder errDecoder(QStringDecoder::Utf8);
    QProcess *raw = process.get();
    // Empties both streams whichever signal fired. It refers to the decoders and handlers in this
    // coroutine's frame, so it must be disconnected before they are destroyed.
    const auto drain = [&, raw] {
        if (const QByteArray out = raw->readAllStandardOutput(); !out.isEmpty()) {
            const QString text = outDecoder(out);
            if (!text.isEmpty() && onOutput)
                onOutput(text);
        }
        if (const QByteArray err = raw->readAllStandardError(); !err.isEmpty()) {
            const QString text = errDecoder(err);
            if (!text.isEmpty() && onError)
                onError(text);
        }
    };
    QObject::connect(raw, &QProcess::readyReadStandardOutput, raw, drain);
    QObject::connect(raw, &QProcess::readyReadStandardError, raw, drain);
    // Carries the outcome from the signal handlers to the await below: an exit code followed by
    // the end, or a start error.
    auto [channel, producer] = EventChannel<int>::create();
    QObject::connect(raw, &QProcess::finished, raw, [producer](int code, QProcess::ExitStatus) {
        producer.yield(code);
        producer.finish();
    });
    QObject::connect(raw, &QProcess::errorOccurred, raw, [producer, command](QProcess::ProcessError error) {
        // QProcess does not emit finished() when the start fails, so without this the await would
        // never resume. A crash is reported here too, but finished() follows it and ends the wait.
        if (error == QProcess::FailedToStart)
            producer.fail(ProcessStartError(QStringLiteral("Cannot start %1").arg(command)));
    });
    // Started only after the connections are made, so that no signal from the start is missed.
    process->start(command, arguments);
    std::optional<int> status;
    try {
        status = co_await channel.next();
    } catch (...) {
        // Destroying a running QProcess kills the child and can still emit signals, whose handlers
        // would then use locals already gone.
        raw->disconnect();
        throw;
    }
    // The exit can be reported while output is still buffered; this last read delivers it before
    // the status is returned.
    drain();
    raw->disconnect();
    // The channel may end without a code, which is returned as -1.
    co_return status.value_or(-1);
}

// Looks for the executable first and resorts to the shell only when none is found. The two flags
// are separate: useLoginShell sets the child's PATH and the shell's -l option, while
// lookUpInLoginShell chooses which search is used.
QCoro::Task<ProcessManager::Plan> ProcessManager::plan(QString command, QStringList arguments,
                                                       std::optional<QMap<QString, QString>> environment,
                                                       bool useLoginShell, bool lookUpInLoginShell)
{
    Plan plan;
    // The plan always carries a complete environment, since the execute functions replace the
    // child's environment with it.
    plan.environment = environment ? *environment : ownEnvironment();
    std::optional<QString> searchPath;
    if (useLoginShell) {
        QCoro::Task<QString> computing = ProcessHelper::loginShellPath();
        searchPath = co_await computing;
        // Replaces a PATH given by the caller too, so the child sees the same path that the lookup
        // below uses.
        plan.environment.insert(QStringLiteral("PATH"), *searchPath);
    }
    std::optional<QString> executable;
    if (lookUpInLoginShell) {
        QCoro::Task<std::optional<QString>> searching = ProcessHelper::findExecutableInLoginShellPath(command);
        executable = co_await searching;
    } else {
        // searchPath is empty unless the login shell was asked for.
        executable = ProcessHelper::findExecutable(command, searchPath);
    }
    if (executable) {
        plan.program = *executable;
        plan.arguments = std::move(arguments);
    } else {
        plan.program = fallbackShell();
        // With -l the shell starts as a login shell, and -c makes it run the next argument as its
        // command line. For the command foo with the argument "a b" the arguments are -l, -c and
        // the single text 'foo' 'a b'.
        plan.arguments = useLoginShell ? QStringList{QStringLiteral("-l"), QStringLiteral("-c")}
                                       : QStringList{QStringLiteral("-c")};
        plan.arguments.append(shellCommandLine(command, arguments));
    }
    co_return plan;
}

// Plans with the ordinary lookup, then streams. The handlers are not touched during planning, so
// no output arrives before the program itself has started.
QCoro::Task<int> ProcessManager::runCommandWithStream(QString command, QStringList arguments,
                                                      std::optional<QMap<QString, QString>> environment,
                                                      std::optional<QString> currentDirectoryPath, bool useLoginShell,
                                                      OutputHandler onOutput, OutputHandler onError)
{
    QCoro::Task<Plan> planning = plan(command, arguments, environment, useLoginShell, false);
    const Plan p = co_await planning;
    QCoro::Task<int> running = executeCommandWithStream(p.program, p.arguments, p.environment, currentDirectoryPath,
                                                        std::move(onOutput), std::move(onError));
    co_return co_await running;
}

QCoro::Task<CommandResult> ProcessManager::runCommand(QString command, QStringList arguments,
                                                      std::optional<QMap<QString, QString>> environment,
                                                      std::optional<QString> currentDirectoryPath, bool useLoginShell,
                                                      bool mergeStderr)
{
    QCoro::Task<Plan> planning = plan(command, arguments, environment, useLoginShell, false);
    const Plan p = co_await planning;
    QCoro::Task<CommandResult> running = executeCommand(p.program, p.arguments, p.environment, currentDirectoryPath,
                                                        mergeStderr);
    co_return co_await running;
}

// Both flags are set: the search runs in the login shell's path, and the child receives that path
// as its PATH.
QCoro::Task<CommandResult> ProcessManager::runInLoginShell(QString command, QStringList arguments,
                                                           std::optional<QMap<QString, QString>> environment,
                                                           std::optional<QString> currentDirectoryPath, bool mergeStderr)
{
    QCoro::Task<Plan> planning = plan(command, arguments, environment, true, true);
    const Plan p = co_await planning;
    QCoro::Task<CommandResult> running = executeCommand(p.program, p.arguments, p.environment, currentDirectoryPath,
                                                        mergeStderr);
    co_return co_await running;
}

QCoro::Task<int> ProcessManager::runInLoginShellWithStream(QString command, QStringList arguments,
                                                           std::optional<QMap<QString, QString>> environment,
                                                           std::optional<QString> currentDirectoryPath,
                                                           OutputHandler onOutput, OutputHandler onError)
{
    QCoro::Task<Plan> planning = plan(command, arguments, environment, true, true);
    const Plan p = co_await planning;
    QCoro::Task<int> running = executeCommandWithStream(p.program, p.arguments, p.environment, currentDirectoryPath,
                                                        std::move(onOutput), std::move(onError));
    co_return co_await running;
}

} // namespace velmora
