/*
 * Turns a stored MCP server's settings into the text the screens show, and turns edited text back
 * into maps and argument lists. The functions keep no state and depend only on what they are
 * passed. A summary starts from the row's transport, decodes the settings JSON as that transport's
 * configuration type, and then gives either a quoted command line or a URL. Settings that fail to
 * decode end as an empty text, never as an exception from the parser.
 */
#include "Velmora/MCPSettings/MCPServerFields.h"

#include "Velmora/Persistence/StoredMCPServer.h"
#include "Foundation/Json.h"
#include "Velmora/Tools/MCPServerConfiguration.h"

#include <QRegularExpression>

namespace velmora {

namespace {

// Eight dots whatever is hidden, so the masked text does not give away a value's length.
const QString kDots = QStringLiteral("\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");

// Quietly: a list shows this for every row each time it draws one.
template<typename T>
std::optional<T> decodeQuietly(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    // Malformed JSON and JSON of the wrong shape both throw here, and both end as no value, the
    // same answer as for a row without settings.
    try {
        return json::parse(text->toUtf8()).template get<T>();
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace

QMap<QString, QString> MCPServerFields::keyValueMap(const QString &text)
{
    QMap<QString, QString> map;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Only the first "=" splits the line: "A=b=c" gives key "A" and value "b=c", and "=x"
        // gives an empty key.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        map.insert(line.left(equals), line.mid(equals + 1));
    }
    return map;
}

QString MCPServerFields::keyValueLines(const QMap<QString, QString> &map)
{
    QStringList lines;
    // QMap iterates in key order, so the lines come out sorted by key. Text that goes through
    // keyValueMap() and back loses its typed order, its skipped lines and its repeated keys.
    for (auto it = map.begin(); it != map.end(); ++it)
        lines << it.key() + QLatin1Char('=') + it.value();
    return lines.join(QLatin1Char('\n'));
}

QString MCPServerFields::maskedKeyValueLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Blank lines are tested first; otherwise they would count as lines without "=" and be
        // dotted. "TOKEN=abc" becomes "TOKEN=" and the dots, while "TOKEN=" stays as it is, which
        // shows that its value is empty.
        if (line.isEmpty())
            lines << line;
        else if (equals < 0)
            lines << kDots;
        else
            lines << line.left(equals + 1) + (equals + 1 < line.size() ? kDots : QString());
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList MCPServerFields::argumentsFromText(const QString &text)
{
    // Splitting an empty text gives a list with one empty string, so without this test a server
    // with no arguments would get one empty argument.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char('\n'));
}

QString MCPServerFields::transportSymbol(const std::optional<QString> &transport)
{
    // An absent transport compares unequal to each of the three texts and so falls through to the
    // question mark.
    if (transport == QLatin1String("stdio"))
        return QStringLiteral("apple.terminal");
    if (transport == QLatin1String("sse"))
        return QStringLiteral("wave.3.forward.circle");
    if (transport == QLatin1String("http"))
        return QStringLiteral("link.icloud");
    return QStringLiteral("questionmark");
}

QString MCPServerFields::commandLine(const QString &command, const QStringList &arguments)
{
    // Characters a shell takes literally. The pattern needs at least one of them, so an empty word
    // goes to the quoting branch and shows as '' instead of vanishing from the line.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    QStringList words;
    for (const QString &word : QStringList{command} + arguments) {
        if (plain.match(word).hasMatch()) {
            words << word;
        } else {
            QString quoted = word;
            // A single quote cannot be escaped inside single quotes, so each one closes the
            // quoting, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
            quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
            words << QLatin1Char('\'') + quoted + QLatin1Char('\'');
        }
    }
    return words.join(QLatin1Char(' '));
}

QString MCPServerFields::summary(const StoredMCPServer &server)
{
    const auto transport = server.transport().value_or(QString());
    if (transport == QLatin1String("stdio")) {
        // With neither command nor arguments the summary stays empty; commandLine() would give ''
        // for the empty command.
        if (const auto stdio = decodeQuietly<StdioConfiguration>(server.transportSettings()))
            return stdio->command.isEmpty() && stdio->arguments.isEmpty() ? QString()
                                                                          : commandLine(stdio->command, stdio->arguments);
    } else if (transport == QLatin1String("sse")) {
        // A password written into the address (user:password@host) is left out of the text shown
        // in the list.
        if (const auto sse = decodeQuietly<SSEConfiguration>(server.transportSettings()))
            return sse->url.toString(QUrl::RemovePassword);
    } else if (transport == QLatin1String("http")) {
        if (const auto http = decodeQuietly<HTTPConfiguration>(server.transportSettings()))
            return http->url.toString(QUrl::RemovePassword);
    }
    return {};
}

} // namespace velmora
