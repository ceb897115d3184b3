/*
 * Turns pasted JSON into named server objects, and each object into a transport name and settings
 * text. parse() checks the document's shape and throws when it is wrong; parseServer() lets
 * transportType() decide which fields to read and answers nullopt on failure. No state is kept
 * between calls.
 */
#include "Velmora/Tools/MCPConfigParser.h"

#include "Foundation/Json.h"
#include "Velmora/Tools/MCPServerConfiguration.h"

#include <QCoreApplication>

namespace velmora {

namespace {

// Supplies tr() in the MCPConfigParser context, as the parser is no QObject.
struct ParserTexts {
    Q_DECLARE_TR_FUNCTIONS(MCPConfigParser)
};

// All or nothing: {"A": "1", "B": 2} gives nullopt, while {} gives an empty map.
std::optional<QMap<QString, QString>> stringMap(const Json &server, const char *key)
{
    const auto it = server.find(key);
    if (it == server.end() || !it->is_object())
        return std::nullopt;
    QMap<QString, QString> map;
    for (auto entry = it->begin(); entry != it->end(); ++entry) {
        if (!entry->is_string())
            return std::nullopt;
        map.insert(QString::fromStdString(entry.key()), QString::fromStdString(entry->get<std::string>()));
    }
    return map;
}

} // namespace

MCPConfigParserError MCPConfigParserError::noServersFound()
{
    return {Kind::noServersFound, ParserTexts::tr("No server configuration found")};
}

std::vector<std::pair<QString, Json>> MCPConfigParser::parse(const QString &text) const
{
    QString source = text;
    // Text that begins with the key itself is wrapped in braces to make it a JSON object; other
    // text is parsed unchanged.
    if (text.trimmed().startsWith(QLatin1String("\"mcpServers\"")))
        source = QStringLiteral("{\n") + text + QStringLiteral("\n}");
    // The ordered type keeps the servers in the order they were written.
    OrderedJson document;
    try {
        document = json::parseOrdered(source.toUtf8());
    } catch (const std::exception &) {
        throw MCPConfigParserError::invalidJSON(ParserTexts::tr("Invalid JSON format"));
    }
    if (!document.is_object())
        throw MCPConfigParserError::invalidJSON(ParserTexts::tr("Invalid JSON format"));
    const auto servers = document.find("mcpServers");
    // One entry that is not an object rejects the whole document. An empty object passes, because
    // all_of is true for no elements, and gets its own error below.
    const bool usable = servers != document.end() && servers->is_object()
                     && std::all_of(servers->begin(), servers->end(), [](const auto &v) { return v.is_object(); });
    if (!usable)
        throw MCPConfigParserError::invalidJSON(ParserTexts::tr("No 'mcpServers' key found or invalid format"));
    if (servers->empty())
        throw MCPConfigParserError::noServersFound();
    std::vector<std::pair<QString, Json>> result;
    // Dumping and parsing again converts each ordered value to the Json type of the result.
    for (auto it = servers->begin(); it != servers->end(); ++it)
        result.emplace_back(QString::fromStdString(it.key()), Json::parse(it->dump()));
    return result;
}

QString MCPConfigParser::transportType(const Json &server) const
{
    if (const auto type = server.find("type"); type != server.end() && type->is_string()) {
        const QString written = QString::fromStdString(type->get<std::string>());
        const QString lower = written.toLower();
        if (lower == QLatin1String("http") || lower == QLatin1String("streamablehttp")
            || lower == QLatin1String("streamable-http"))
            return QStringLiteral("http");
        return written;
    }
    // The key alone decides: {"url": 5} counts as sse here, and parseServer() then returns nullopt
    // for it.
    if (server.contains("url"))
        return QStringLiteral("sse");
    return QStringLiteral("stdio");
}

std::optional<QString> MCPConfigParser::parseServer(const Json &server) const
{
    const QString kind = transportType(server);
    try {
        if (kind == QLatin1String("http") || kind == QLatin1String("sse")) {
            const auto urlValue = server.find("url");
            if (urlValue == server.end() || !urlValue->is_string())
                return std::nullopt;
            // A relative path such as mcp/v1 can be a valid QUrl, hence the separate scheme and
            // host checks.
            const QUrl url(QString::fromStdString(urlValue->get<std::string>()), QUrl::StrictMode);
            if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
                return std::nullopt;
            // "header" is what listings write; "headers" is read too, so credentials given that way are not lost.
            auto headers = stringMap(server, "header");
            // The fallback applies only when "header" is absent; one that is present but malformed
            // leaves the headers unset.
            if (!headers && !server.contains("header"))
                headers = stringMap(server, "headers");
            Json settings = kind == QLatin1String("http") ? Json(HTTPConfiguration{url, headers})
                                                          : Json(SSEConfiguration{url, headers});
            return QString::fromUtf8(json::dump(settings));
        }
        StdioConfiguration stdio;
        if (const auto command = server.find("command"); command != server.end() && command->is_string())
            stdio.command = QString::fromStdString(command->get<std::string>());
        // Arguments are taken only if all are strings, so ["-y", 3] adds none.
        if (const auto args = server.find("args"); args != server.end() && args->is_array()
            && std::all_of(args->begin(), args->end(), [](const auto &v) { return v.is_string(); })) {
            for (const auto &argument : *args)
                stdio.arguments.append(QString::fromStdString(argument.get<std::string>()));
        }
        stdio.env = stringMap(server, "env").value_or(QMap<QString, QString>());
        return QString::fromUtf8(json::dump(Json(stdio)));
    } catch (const std::exception &) {
        // A failed conversion becomes nullopt, so one server cannot stop the import of the rest.
        return std::nullopt;
    }
}

} // namespace velmora
