#include "Velmora/Entry/CommandLine.h"

#include "Foundation/Error.h"
#include "Velmora/Entry/ChatIntent.h"
#include "Velmora/Entry/InstanceBus.h"
#include "Velmora/Entry/LinkActions.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SettingsMigration.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/ConversationModel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QFile>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace velmora {

namespace {

void printError(const QString &text)
{
    QTextStream(stderr) << text << Qt::endl;
}

void printUsage()
{
    QTextStream(stderr) << "usage: velmora [chat [--prompt PROMPT] [TEXT...] | 'velmora://LINK']\n";
}

QCoro::Task<> runChat(QCoreApplication *app, std::optional<QString> text, std::optional<QString> prompt, int *status)
{
    try {
        ChatIntent intent;
        auto answer = intent.perform(std::move(text), std::move(prompt), [](const QString &piece) {
            const QByteArray bytes = piece.toUtf8();
            std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
            std::fflush(stdout);
        });
        co_await answer;
        std::fputc('\n', stdout);
        std::fflush(stdout);
        *status = 0;
    } catch (...) {
        printError(errorMessage(std::current_exception()));
        *status = 1;
    }
    app->exit(*status);
}

int chatCommand(QCoreApplication &app, QStringList args)
{
    std::optional<QString> prompt;
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--prompt")) {
            if (i + 1 >= args.size()) {
                printUsage();
                return 2;
            }
            prompt = args[++i];
        } else if (args[i] == QLatin1String("--")) {
            words << args.mid(i + 1);
            break;
        } else {
            words << args[i];
        }
    }
    std::optional<QString> text;
    if (!words.isEmpty()) {
        text = words.join(u' ');
    } else if (!isatty(STDIN_FILENO)) {
        // Piped text keeps the message out of the process arguments.
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            printError(QStringLiteral("Could not read the message from standard input."));
            return 1;
        }
        QString piped = QString::fromUtf8(in.readAll());
        while (piped.endsWith(u'\n') || piped.endsWith(u'\r'))
            piped.chop(1);
        text = piped;
    }

    prepareHeadlessLaunch();
    int status = 1;
    auto task = runChat(&app, std::move(text), std::move(prompt), &status);
    if (task.isReady())
        return status;
    return app.exec();
}

QCoro::Task<QString> chatOverBus(std::optional<QString> text, std::optional<QString> prompt)
{
    ChatIntent intent;
    auto answer = intent.perform(std::move(text), std::move(prompt));
    co_return co_await answer;
}

// The running instance. Until the desktop window exists it serves the bus
// and reports what links ask for on standard error.
int serve(QCoreApplication &app, const std::optional<QString> &firstLink)
{
    prepareHeadlessLaunch();
    LinkActions links(PersistenceController::shared().viewContext());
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
                       .arg(server.toString()));
    });

    InstanceService service(chatOverBus, [&links](const URLScheme::Action &action) { links.handle(action); });
    if (!service.registerOn(QDBusConnection::sessionBus()))
        printError(QStringLiteral("Velmora could not register on the session bus; links and the chat action "
                                  "will not reach this instance."));
    if (firstLink) {
        try {
            service.openLink(*firstLink);
        } catch (const std::exception &e) {
            printError(errorMessage(e));
        }
    }
    return app.exec();
}

int linkCommand(QCoreApplication &app, const QString &link)
{
    if (!InstanceBus::isOwnSchemeLink(link)) {
        printError(QStringLiteral("Only velmora links can be opened."));
        return 2;
    }
    try {
        if (InstanceBus::forwardLink(QDBusConnection::sessionBus(), link))
            return 0;
    } catch (const std::exception &e) {
        printError(errorMessage(e));
        return 1;
    }
    return serve(app, link);
}

} // namespace

void prepareHeadlessLaunch()
{
    UserSettings::setDefaultModelIDProvider([] { return ConversationModel::defaultModelID(); });
    try {
        moveSettingsAtLaunch(Credentials::shared());
    } catch (const std::exception &e) {
        printError(errorMessage(e));
    }
}

int runCommandLine(QCoreApplication &app, const QStringList &arguments)
{
    const QStringList args = arguments.mid(1);
    if (args.isEmpty()) {
        try {
            if (InstanceBus::forwardLink(QDBusConnection::sessionBus(), QStringLiteral("velmora://conversations?")))
                return 0;
        } catch (const std::exception &) {
        }
        return serve(app, std::nullopt);
    }
    const QString &first = args.first();
    if (first == QLatin1String("chat"))
        return chatCommand(app, args.mid(1));
    if (first == QLatin1String("--help") || first == QLatin1String("-h")) {
        printUsage();
        return 0;
    }
    if (first == QLatin1String("--version")) {
        QTextStream(stdout) << "velmora " << QCoreApplication::applicationVersion() << Qt::endl;
        return 0;
    }
    if (first.contains(u':') && args.size() == 1)
        return linkCommand(app, first);
    printUsage();
    return 2;
}

} // namespace velmora
