#pragma once

// The options of a `velmora` command, read the same way for every command:
// -h and --help print the command's usage on standard output and end it with
// status 0 before anything starts; an unknown option, an option without its
// value, or a word where the command takes none is said on standard error with
// the usage, status 2. "--" ends the options: what follows is words, even when
// it begins with "-".

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <optional>

namespace velmora {

struct CommandOption {
    const char *name;  // "--model"
    const char *value; // what it is followed by ("the model"), nullptr for a switch
};

struct CommandOptions {
    // By option name: the value given (the last one), empty for a switch.
    QHash<QString, QString> given;
    QStringList words;
    // Set when the command ends here, with what it had to say printed.
    std::optional<int> exitStatus;

    bool has(const char *name) const { return given.contains(QLatin1String(name)); }
    std::optional<QString> value(const char *name) const;
};

// words: whether the command takes words besides its options.
CommandOptions readCommandOptions(const QStringList &args, std::initializer_list<CommandOption> options,
                                  const char *usage, bool words);

// A mistake in a command's arguments, said on standard error with the
// command's usage; returns the status of such a mistake, 2.
int commandLineMistake(const QString &message, const char *usage);

} // namespace velmora
