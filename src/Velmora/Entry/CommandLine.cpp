/*
 * Turns the program's arguments into one action and an exit status. A link, or no argument, is
 * first offered to the running instance over the session bus; when no instance takes it, serve()
 * makes this process the instance. A chat question is answered inside this process, with the reply
 * on standard output and errors on standard error. Both chatCommand() and serve() call
 * prepareHeadlessLaunch() before anything reads the settings. chatOverBus() is the same question
 * asked through the bus, where no terminal can be used for the consent.
 */
#include "Velmora/Entry/CommandLine.h"

#include "Foundation/Error.h"
#include "LLMClients/AppError.h"
#include "Velmora/AppShell/AppSupport.h"
#include "Velmora/Entry/ChatIntent.h"
#include "Velmora/Entry/CommandOptions.h"
#include "Velmora/Entry/DictateCommand.h"
#include "Velmora/Entry/InstanceBus.h"
#include "Velmora/Entry/LinkActions.h"
#include "Velmora/Entry/TerminalText.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SettingsMigration.h"
#include "Foundation/HttpClient.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ConversationModel.h"
#include "Velmora/Providers/DataSharingConsent.h"
#include "WholeIO/WholeIO.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace velmora {

namespace {

// Errors can carry a server's text: cleaned and cut short before they reach the terminal.
void printError(const QString &text)
{
    QTextStream(stderr) << terminalExcerpt(text) << Qt::endl;
}

// A piece of the reply goes to the terminal in one write as it comes: a
// stream of standard output would copy it into its buffer and flush it in a
// write of its own, or in two when the piece holds a line break.
void writeOut(const QByteArray &bytes)
{
    // A closed terminal or pipe: what the reply says next has nowhere to go.
    writeWhole(STDOUT_FILENO, bytes.constData(), size_t(bytes.size()));
}

// failure must hold an exception, since rethrowing a null pointer is undefined. Rethrowing is the
// way to get back to its type and read the kind.
bool isNoServiceFound(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const AppError &e) {
        return e.kind() == AppError::Kind::NoServiceFound;
    } catch (...) {
        return false;
    }
}

// What a user without a working provider does next.
QString noProviderHint()
{
    return QStringLiteral("Add a provider: start Velmora (run `velmora`), open Settings (Ctrl+,), choose "
                          "Providers, pick your provider under \"Add new provider\", enter its key or "
                          "address, Validate and Save; then make one of its models the default model.");
}

const char *const programUsage =
    "usage: velmora [chat [--prompt PROMPT] [--] [TEXT...] | dictate [--model MODEL] [--provider ID] "
    "| dictate --stop | dictate --cancel | shortcut dictation|quick-access|result-window|suggestions "
    "| 'velmora://LINK' | --version | --help]\n";

const char *const chatUsage =
    "usage: velmora chat [--prompt PROMPT] [--] [TEXT...]\n"
    "\n"
    "Asks your default model one question and prints the reply as it streams. The question is\n"
    "TEXT, else standard input when it is not a terminal, else \"Hello\". Follow-up questions\n"
    "within ten minutes keep the earlier exchange as context.\n"
    "\n"
    "  --prompt PROMPT  the system prompt of the question (its history is kept apart)\n"
    "  --               what follows is the question, even when it begins with \"-\"\n"
    "  -h, --help       shows this text\n";

// The names here are only text; DesktopShortcuts::fromId() decides what is accepted, so the two
// must be changed together.
const char *const shortcutUsage =
    "usage: velmora shortcut dictation|quick-access|result-window|suggestions\n"
    "\n"
    "Takes one of Velmora's global actions in the running instance (it starts Velmora when it is\n"
    "not running): bind it to a key in the desktop's keyboard settings where the desktop binds no\n"
    "shortcuts for applications.\n"
    "\n"
    "  -h, --help  shows this text\n";

// On standard output when asked for, on standard error after a mistake.
void printUsage(const char *usage, FILE *to)
{
    std::fputs(usage, to);
    std::fflush(to);
}

// Asks the data-sharing question once, as the chat window does, when both the
// question and the answer can go through a terminal.
bool askForConsent(const DataSharingConsent &consent)
{
    // Standard output is not tested, because the question goes to standard error: `velmora chat Hi
    // > file` can still ask. A question piped in leaves no terminal to answer from, so the result
    // is no.
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO))
        return false;
    QTextStream(stderr) << DataSharingConsent::title() << "\n\n"
                        << terminalText(consent.message()) << "\n\nAgree & Continue? [y/N] " << Qt::flush;
    char answer[64] = {};
    // End of input counts as no.
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    // "Y" and " yes " agree; an empty line or any other word declines.
    const QByteArray word = QByteArray(answer).trimmed().toLower();
    return word == "y" || word == "yes";
}

// Reports its result twice, through status and through app->exit(), because it may finish before
// or after the event loop starts. Both app and status must outlive the task.
QCoro::Task<> runChat(QCoreApplication *app, std::optional<QString> text, std::optional<QString> prompt, int *status)
{
    QByteArray out;
    // Stays true once a piece is out, so that a later failure knows it has to end the reply's line
    // first.
    bool printed = false;
    const auto print = [&out, &printed](QStringView piece) {
        if (!printed)
            std::fflush(stdout); // what went through the stream before comes first
        // resize(0) empties the buffer but keeps its memory for the next piece.
        out.resize(0);
        appendTerminalText(piece, out);
        writeOut(out);
        printed = true;
    };
    *status = 1;
    // The second round exists only for a consent given in the first one. perform() throws
    // ConsentRequiredError before it sends anything, so no text is printed twice.
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool consentGiven = false;
        try {
            ChatIntent intent;
            // Nothing else happens here while the reply streams in: its
            // socket is read by this thread itself, as each event comes.
            intent.setReadsReplyHere(true);
            // text and prompt are copied, not moved, because a second round needs them again.
            auto answer = intent.perform(text, prompt, print);
            co_await answer;
            // Ends the reply's line; a reply without any text still prints an empty line.
            std::fputc('\n', stdout);
            std::fflush(stdout);
            *status = 0;
        } catch (const ConsentRequiredError &e) {
            // Only the first round may ask. If consent is still required in the second, the error
            // and the hint are printed instead of the question again.
            consentGiven = attempt == 0 && askForConsent(e.consent());
            if (!consentGiven)
                printError(e.message() + u' ' + ChatIntent::consentHint());
        } catch (...) {
            // What came before the failure stays printed, on a line of its own.
            if (printed)
                std::fputc('\n', stdout);
            // The pieces and the line break go out before the message on standard error, which
            // keeps their order when both streams show on one terminal.
            std::fflush(stdout);
            const std::exception_ptr failure = std::current_exception();
            printError(errorMessage(failure));
            // perform() throws this error before it streams, so its type is still there to test.
            // Failures during the reply arrive as ChatIntentError and get no hint.
            if (isNoServiceFound(failure))
                QTextStream(stderr) << noProviderHint() << Qt::endl;
        }
        // Success, a refusal and an error all leave here; only a fresh consent goes on.
        if (!consentGiven)
            break;
        // Must be set before the next round, whose ChatIntent reads the consent from these same
        // settings.
        UserSettings::shared().setThirdPartyDataSharingConsented(true);
    }
    app->exit(*status);
}

int chatCommand(QCoreApplication &app, QStringList args)
{
    // A question that begins with "-" goes after "--".
    const CommandOptions options = readCommandOptions(args, {{"--prompt", "the prompt"}}, chatUsage, true);
    if (options.exitStatus)
        return *options.exitStatus;
    std::optional<QString> prompt = options.value("--prompt");
    std::optional<QString> text;
    if (!options.words.isEmpty()) {
        // The shell has already split the words, so they are joined by single spaces: `velmora
        // chat What   now` asks "What now".
        text = options.words.join(u' ');
    } else if (!isatty(STDIN_FILENO)) {
        // Piped text keeps the message out of the process arguments.
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            printError(QStringLiteral("Could not read the message from standard input."));
            return 1;
        }
        QString piped = QString::fromUtf8(in.readAll());
        // Only line breaks at the end go, such as the one echo adds; "Hi \r\n" becomes "Hi " and
        // inner lines stay.
        while (piped.endsWith(u'\n') || piped.endsWith(u'\r'))
            piped.chop(1);
        // An empty pipe gives a text that is present but empty, which perform() refuses. Leaving
        // text absent would ask "Hello" instead.
        text = piped;
    }

    // Has to come before runChat(), which reads the default model and the consent as soon as it
    // starts.
    prepareHeadlessLaunch();
    int status = 1;
    auto task = runChat(&app, std::move(text), std::move(prompt), &status);
    // An early error can finish the task before the loop runs. Its app->exit() then had no loop to
    // end, and exec() would wait forever, so the status is returned directly.
    if (task.isReady())
        return status;
    return app.exec();
}

// The running instance. Until the desktop window exists it serves the bus
// and reports what links ask for on standard error.
int serve(QCoreApplication &app, const std::optional<QString> &firstLink)
{
    prepareHeadlessLaunch();
    // A pointer, because the context is found inside the try block and used after it.
    ManagedObjectContext *context = nullptr;
    try {
        context = &PersistenceController::shared().viewContext();
    } catch (const std::exception &e) {
        // Without the store there is nothing for links to act on, so the process ends before it
        // registers on the bus.
        printError(errorMessage(e));
        return 1;
    }
    LinkActions links(*context);
    QObject::connect(&links, &LinkActions::casualChatRequested, [](const std::optional<QString> &draft) {
        printError(draft ? QStringLiteral("Opened the casual chat; the linked message waits in its input field.")
                         : QStringLiteral("Opened the casual chat."));
    });
    QObject::connect(&links, &LinkActions::conversationRequested,
                     [](const QUuid &id, const std::optional<QString> &draft) {
                         printError(QStringLiteral("Opened conversation %1%2")
                                        .arg(id.toString(QUuid::WithoutBraces),
                                             draft ? QStringLiteral("; the linked message waits in its input field.")
                                                   : QStringLiteral(".")));
                     });
    QObject::connect(&links, &LinkActions::teamJoinOffered, [](const QUrl &server, const QString &) {
        printError(QStringLiteral("A link invites you to join the team server %1. Nothing was joined; "
                                  "confirm it in Velmora's settings.")
                       .arg(LinkActions::plainServerText(server)));
    });

    // The handler refers to links, which is declared first and so is destroyed after the service.
    // Both live in this frame until exec() returns.
    InstanceService service(chatOverBus, [&links](const URLScheme::Action &action) { links.handle(action); });
    // Not fatal: the instance goes on without the bus, and a first link given on the command line
    // is still opened.
    if (!service.registerOn(QDBusConnection::sessionBus()))
        printError(QStringLiteral("Velmora could not register on the session bus; links and the chat action "
                                  "will not reach this instance."));
    if (firstLink) {
        try {
            // Opened only after the signals are connected, so that what the link asks for is
            // reported. A link that fails is printed and the instance keeps running.
            service.openLink(*firstLink);
        } catch (const std::exception &e) {
            printError(errorMessage(e));
        }
    }
    return app.exec();
}

// `velmora shortcut ID`, which a desktop keyboard shortcut runs where the
// desktop binds no shortcuts for applications.
int shortcutCommand(const QStringList &args)
{
    const CommandOptions options = readCommandOptions(args, {}, shortcutUsage, true);
    if (options.exitStatus)
        return *options.exitStatus;
    if (options.words.size() != 1)
        return commandLineMistake(QStringLiteral("Name one action."), shortcutUsage);
    const QString &action = options.words.first();
    // Checked before the bus is touched, so a misspelt name does not start the application.
    if (!DesktopShortcuts::fromId(action))
        return commandLineMistake(QStringLiteral("Unknown action %1.").arg(action), shortcutUsage);
    QDBusConnection bus = QDBusConnection::sessionBus();
    try {
        // False leads to starting the application; an exception goes to the handler below and
        // starts nothing.
        if (InstanceBus::pressShortcut(bus, action))
            return 0;
        // Nobody runs Velmora: it starts, and takes the action once it answers.
        // Without a main window: the action goes to the window the user works in.
        QProcess application;
        // Begins with a copy of this process's environment, so the new process keeps the variables
        // of the desktop session and gains one more.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kStartedForShortcut), QStringLiteral("1"));
        application.setProcessEnvironment(environment);
        // The same executable is started, without arguments; the action itself is sent over the
        // bus by the loop below.
        application.setProgram(QCoreApplication::applicationFilePath());
        // The started process outlives this command and must not hold on to the terminal or pipes
        // of its caller.
        application.setStandardInputFile(QProcess::nullDevice());
        application.setStandardOutputFile(QProcess::nullDevice());
        application.setStandardErrorFile(QProcess::nullDevice());
        if (!application.startDetached()) {
            printError(QStringLiteral("Velmora could not be started."));
            return 1;
        }
        // Being started does not mean being ready, so the action is offered again after each pause
        // of 100 ms, for about 30 seconds (at most some 300 tries). The first success returns, so
        // the action is taken once.
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QThread::msleep(100);
            if (InstanceBus::pressShortcut(bus, action))
                return 0;
        }
        printError(QStringLiteral("Velmora did not answer."));
    } catch (const std::exception &e) {
        printError(errorMessage(e));
    }
    // Reached when the wait ran out or the bus threw, including during the wait.
    return 1;
}

int linkCommand(QCoreApplication &app, const QString &link)
{
    // Status 2 marks a wrong argument, as opposed to 1 for a link that could not be delivered.
    if (!InstanceBus::isOwnSchemeLink(link)) {
        printError(QStringLiteral("Only velmora links can be opened."));
        return 2;
    }
    try {
        // False means that no instance took the link, and this process becomes the instance and
        // opens it. An exception ends the command instead, without starting a second instance.
        if (InstanceBus::forwardLink(QDBusConnection::sessionBus(), link))
            return 0;
    } catch (const std::exception &e) {
        printError(errorMessage(e));
        return 1;
    }
    return serve(app, link);
}

} // namespace

// The reply is awaited without setReadsReplyHere(), since blocking this thread would keep the
// instance from serving anything else meanwhile. intent lives in the coroutine's frame, as
// perform() needs it until the end.
QCoro::Task<QString> chatOverBus(std::optional<QString> text, std::optional<QString> prompt)
{
    ChatIntent intent;
    QString reply;
    try {
        auto answer = intent.perform(std::move(text), std::move(prompt));
        reply = co_await answer;
    } catch (const ConsentRequiredError &e) {
        // The caller on the bus gets the hint as part of the error text; other errors pass through
        // unchanged.
        throw Error(e.message() + u' ' + ChatIntent::consentHint());
    }
    co_return reply;
}

// The order matters: the source of the default model is set first, then the settings are moved,
// and the proxy is read last so that it comes from the settings after the move. A failed move is
// reported and the launch goes on.
void prepareHeadlessLaunch()
{
    UserSettings::setDefaultModelIDProvider([] { return ConversationModel::defaultModelID(); });
    try {
        moveSettingsAtLaunch(Credentials::shared());
    } catch (const std::exception &e) {
        printError(errorMessage(e));
    }
    HttpClient::setProxyUrl(UserSettings::shared().httpsProxy());
}

int runCommandLine(QCoreApplication &app, const QStringList &arguments)
{
    // The first argument is the program's own name.
    const QStringList args = arguments.mid(1);
    if (args.isEmpty()) {
        try {
            // A plain `velmora` sends the running instance this link. Here an exception is ignored
            // and leads to serve(), unlike in linkCommand(), where it ends the command.
            if (InstanceBus::forwardLink(QDBusConnection::sessionBus(), QStringLiteral("velmora://conversations?")))
                return 0;
        } catch (const std::exception &) {
        }
        return serve(app, std::nullopt);
    }
    const QString &first = args.first();
    if (first == QLatin1String("chat"))
        return chatCommand(app, args.mid(1));
    if (first == QLatin1String("dictate"))
        return dictateCommand(app, args.mid(1));
    if (first == QLatin1String("shortcut"))
        return shortcutCommand(args.mid(1));
    // Seen only as the first argument; `velmora chat --help` has gone to chatCommand() by now and
    // shows that command's text.
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        printUsage(programUsage, stdout);
        return 0;
    }
    if (first == QLatin1String("--version")) {
        QTextStream(stdout) << "velmora " << appVersionText() << Qt::endl;
        return 0;
    }
    // A lone "-" is not taken as an option; it goes on to linkCommand(), which refuses it with
    // status 2 if it is not a velmora link.
    if (first.size() > 1 && first.startsWith(u'-'))
        return unknownProgramOption(first);
    if (args.size() > 1)
        return commandLineMistake(QStringLiteral("Unexpected argument %1.").arg(args[1]), programUsage);
    return linkCommand(app, first);
}

int unknownProgramOption(const QString &option)
{
    return commandLineMistake(QStringLiteral("Unknown option %1.").arg(option), programUsage);
}

} // namespace velmora
