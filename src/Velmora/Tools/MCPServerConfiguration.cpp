/*
 * Translates a server's transport settings between records and JSON, and the stored texts for
 * transport and confirmation into enum values. The SSE and HTTP records share one pair of template
 * helpers, while the stdio record has conversion functions of its own. Reading is strict: a list
 * or map of the wrong JSON type throws, and the writers produce the shapes the readers insist on.
 * The tagged JSON built from a whole variant goes through the same writers, so a change to them
 * changes that text too.
 */
#include "Velmora/Tools/MCPServerConfiguration.h"

#include "Foundation/Json.h"

#include <QCoreApplication>

namespace velmora {

namespace {

Json stringMap(const QMap<QString, QString> &map)
{
    // An explicit object makes an empty map come out as {}; a default Json would be null, which
    // readStringMap rejects.
    Json object = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it)
        object[it.key().toStdString()] = it.value().toStdString();
    return object;
}

// Takes the map itself as value; key only names the field in the error. The first entry that is
// not a string throws, so a partial map is never returned.
QMap<QString, QString> readStringMap(const Json &value, const char *key)
{
    if (!value.is_object())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QString::fromUtf8(key),
                            QStringLiteral("Expected to decode Dictionary."));
    QMap<QString, QString> map;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (!it->is_string())
            throw DecodingError(DecodingError::Kind::TypeMismatch, QString::fromUtf8(key),
                                QStringLiteral("Expected to decode String."));
        map.insert(QString::fromStdString(it.key()), QString::fromStdString(it->get<std::string>()));
    }
    return map;
}

QUrl readURL(const Json &json)
{
    const QString text = json::required<QString>(json, "url");
    // Strict mode rejects malformed text that Qt's tolerant mode would repair, such as a "%" not
    // followed by two hex digits.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("url"), QStringLiteral("Invalid URL string."));
    return url;
}

template<typename Record>
void readRemote(const Json &json, Record &value)
{
    value.url = readURL(json);
    // The record may be a reused one, so old headers are dropped before the key is looked up.
    value.headers.reset();
    if (const auto headers = json.find("headers"); headers != json.end() && !headers->is_null())
        value.headers = readStringMap(*headers, "headers");
}

template<typename Record>
void writeRemote(Json &json, const Record &value)
{
    json = Json::object();
    // Full encoding writes a space as %20, for example, which the strict parse in readURL accepts.
    json["url"] = value.url.toString(QUrl::FullyEncoded).toStdString();
    // No headers leaves the key out, while an empty map is written as {}, so the two stay distinct
    // when read back.
    if (value.headers)
        json["headers"] = stringMap(*value.headers);
}

} // namespace

void to_json(Json &json, const StdioConfiguration &value)
{
    // An explicit array gives [] for no arguments, the shape from_json requires.
    Json arguments = Json::array();
    for (const QString &argument : value.arguments)
        arguments.push_back(argument.toStdString());
    json = Json{{"command", value.command.toStdString()}, {"arguments", std::move(arguments)}, {"env", stringMap(value.env)}};
}

void from_json(const Json &json, StdioConfiguration &value)
{
    value.command = json::required<QString>(json, "command");
    const Json &arguments = json.at("arguments");
    if (!arguments.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("arguments"),
                            QStringLiteral("Expected to decode Array."));
    // The loop below appends, so anything a reused record still holds has to go first.
    value.arguments.clear();
    for (const auto &argument : arguments) {
        if (!argument.is_string())
            throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("arguments"),
                                QStringLiteral("Expected to decode String."));
        value.arguments.append(QString::fromStdString(argument.get<std::string>()));
    }
    value.env = readStringMap(json.at("env"), "env");
}

void to_json(Json &json, const SSEConfiguration &value)
{
    writeRemote(json, value);
}

void from_json(const Json &json, SSEConfiguration &value)
{
    readRemote(json, value);
}

void to_json(Json &json, const HTTPConfiguration &value)
{
    writeRemote(json, value);
}

void from_json(const Json &json, HTTPConfiguration &value)
{
    readRemote(json, value);
}

QString MCPServerConfiguration::rawValue(ToolType type)
{
    switch (type) {
    case ToolType::stdio:
        return QStringLiteral("stdio");
    case ToolType::sse:
        return QStringLiteral("sse");
    case ToolType::http:
        return QStringLiteral("http");
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return {};
}

// Inverts rawValue by trying each type, so the spellings live in one place. The comparison is
// exact: "sse" matches, "SSE" gives nullopt. A new enumerator has to join this list as well.
std::optional<MCPServerConfiguration::ToolType> MCPServerConfiguration::toolType(const QString &text)
{
    for (ToolType type : {ToolType::stdio, ToolType::sse, ToolType::http}) {
        if (text == rawValue(type))
            return type;
    }
    return std::nullopt;
}

std::optional<MCPServerConfirmation> MCPServerConfiguration::confirmationFrom(const std::optional<QString> &text)
{
    if (text && *text == QLatin1String("every_time"))
        return MCPServerConfirmation::every_time;
    return std::nullopt;
}

// The visitor tags the record with its transport's name and converts it through the matching
// to_json. MCPToolProvider::cacheKey hashes the result, so changing a tag or the nesting changes
// the keys.
Json MCPServerConfiguration::typedConfigurationJson(const TypedConfiguration &configuration)
{
    return std::visit(
        [](const auto &record) -> Json {
            using R = std::decay_t<decltype(record)>;
            const char *name = std::is_same_v<R, StdioConfiguration> ? "stdio"
                             : std::is_same_v<R, SSEConfiguration>   ? "sse"
                                                                     : "http";
            return Json{{name, Json{{"_0", Json(record)}}}};
        },
        configuration);
}

ParseError ParseError::invalid(InvalidServerConfiguration server)
{
    // Copied out first: server is moved from in the next statement, and the order in which
    // arguments are evaluated is not fixed.
    QString reason = server.reason;
    return ParseError(Kind::invalid, std::move(reason), std::move(server));
}

// The attached server record stays default-constructed, with a null id and empty texts, so check
// kind() before using server().
ParseError ParseError::incomplete()
{
    return ParseError(Kind::incomplete, QCoreApplication::translate("MCPServerConfiguration", "Incomplete configuration"), {});
}

} // namespace velmora
