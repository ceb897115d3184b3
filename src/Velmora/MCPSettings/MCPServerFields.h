#pragma once

// The texts the MCP screens show and edit for a server: header and
// environment entries as key=value lines, stdio arguments one per line, the
// symbol of a transport, and the one-line summary of what a server runs or
// reaches.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

class StoredMCPServer;

struct MCPServerFields {
    // One entry per line that holds "="; the key is what comes before the
    // first "=", the value everything after it, both as typed. Other lines are
    // skipped; a key given twice keeps its last value.
    static QMap<QString, QString> keyValueMap(const QString &text);
    // key=value per entry, one per line; "" for none.
    static QString keyValueLines(const QMap<QString, QString> &map);
    // The lines with every value replaced by dots (a line without "=" is
    // dotted whole), for showing secrets without showing them.
    static QString maskedKeyValueLines(const QString &text);

    // One argument per line, empty lines included; an empty text gives none.
    static QStringList argumentsFromText(const QString &text);
    static QString argumentsText(const QStringList &arguments) { return arguments.join(QLatin1Char('\n')); }

    // "apple.terminal", "wave.3.forward.circle", "link.icloud", else "questionmark".
    static QString transportSymbol(const std::optional<QString> &transport);

    // The command line of a stdio server (words that need it in single
    // quotes), the address of a remote one; "" when its settings do not read.
    static QString summary(const StoredMCPServer &server);
    static QString commandLine(const QString &command, const QStringList &arguments);
};

} // namespace velmora
