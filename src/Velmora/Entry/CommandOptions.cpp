/*
 * Walks a command's arguments once, from left to right, and collects them into a CommandOptions
 * that the command then queries with has and value. Help and mistakes stop the walk by setting
 * exitStatus, so a caller has to look at that before using the rest of the result. Mistakes go
 * through commandLineMistake, which a command can also call for rules that span several options.
 */
#include "Velmora/Entry/CommandOptions.h"

#include "Velmora/Entry/TerminalText.h"

#include <QTextStream>

#include <algorithm>
#include <cstdio>

namespace velmora {

std::optional<QString> CommandOptions::value(const char *name) const
{
    const auto found = given.constFind(QLatin1String(name));
    return found == given.cend() ? std::nullopt : std::optional<QString>(*found);
}

int commandLineMistake(const QString &message, const char *usage)
{
    // The argument is shown as typed, cleaned of what a terminal would obey.
    QTextStream(stderr) << terminalExcerpt(message) << Qt::endl;
    std::fputs(usage, stderr);
    std::fflush(stderr);
    return 2;
}

CommandOptions readCommandOptions(const QStringList &args, std::initializer_list<CommandOption> options,
                                  const char *usage, bool words)
{
    CommandOptions read;
    const auto mistake = [&](const QString &message) {
        read.exitStatus = commandLineMistake(message, usage);
        return read;
    };
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        if (arg == QLatin1String("--")) {
            read.words << args.mid(i + 1);
            break;
        }
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(usage, stdout);
            std::fflush(stdout);
            read.exitStatus = 0;
            return read;
        }
        // The match is exact, so "--model=x" is an unknown option, while a lone "-" is a word.
        const auto option = std::find_if(options.begin(), options.end(),
                                         [&](const CommandOption &o) { return arg == QLatin1String(o.name); });
        if (option != options.end()) {
            if (!option->value) {
                read.given.insert(arg, QString());
            } else if (i + 1 < args.size()) {
                // The next argument is taken whatever it looks like: "--model --stop" gives
                // "--model" the value "--stop". Stepping i keeps it from being read again as an
                // option.
                read.given.insert(arg, args[++i]);
            } else {
                return mistake(QStringLiteral("%1 needs %2 after it.").arg(arg, QLatin1String(option->value)));
            }
        } else if (arg.size() > 1 && arg.startsWith(u'-')) {
            return mistake(QStringLiteral("Unknown option %1.").arg(arg));
        } else {
            read.words << arg;
        }
    }
    // Checked after the loop, so words behind "--" are refused as well.
    if (!words && !read.words.isEmpty())
        return mistake(QStringLiteral("Unexpected argument %1.").arg(read.words.first()));
    return read;
}

} // namespace velmora
