#pragma once

// One configured MCP server as the tool runtime uses it, rebuilt from its
// stored row whenever needed: identity, name, transport, confirmation rule
// and the transport's settings. The settings records are also what a stored
// row keeps as JSON in transportSettings.

#include "Foundation/Error.h"
#include "Foundation/JsonFwd.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>
#include <variant>

namespace velmora {

class StoredMCPServer;

// A server started as a child process, speaking MCP over its standard input and output.
struct StdioConfiguration {
    QString command;
    QStringList arguments;
    QMap<QString, QString> env;
    bool operator==(const StdioConfiguration &) const = default;
};

// A server reached over HTTP with server-sent events, or over streamable HTTP.
struct SSEConfiguration {
    QUrl url;
    std::optional<QMap<QString, QString>> headers;
    bool operator==(const SSEConfiguration &) const = default;
};
struct HTTPConfiguration {
    QUrl url;
    std::optional<QMap<QString, QString>> headers;
    bool operator==(const HTTPConfiguration &) const = default;
};

// All three keys are written and required: {"command":…,"arguments":[…],"env":{…}}.
void to_json(Json &json, const StdioConfiguration &value);
void from_json(const Json &json, StdioConfiguration &value);
// {"url":…} plus "headers" when there are headers; a null or missing "headers" reads as none.
void to_json(Json &json, const SSEConfiguration &value);
void from_json(const Json &json, SSEConfiguration &value);
void to_json(Json &json, const HTTPConfiguration &value);
void from_json(const Json &json, HTTPConfiguration &value);

enum class MCPServerConfirmation { every_time };

struct MCPServerConfiguration {
    enum class ToolType { stdio, sse, http };
    using TypedConfiguration = std::variant<StdioConfiguration, SSEConfiguration, HTTPConfiguration>;

    QUuid id;
    QString name;
    ToolType type = ToolType::stdio;
    std::optional<MCPServerConfirmation> confirmation;
    TypedConfiguration configuration;

    // Throws ParseError.
    static MCPServerConfiguration fromServer(const StoredMCPServer &server);

    static QString rawValue(ToolType type);
    static std::optional<ToolType> toolType(const QString &text);
    static std::optional<MCPServerConfirmation> confirmationFrom(const std::optional<QString> &text);

    // {"stdio":{"_0":{…}}} and likewise for sse and http.
    static Json typedConfigurationJson(const TypedConfiguration &configuration);
};

// A server whose stored configuration cannot be used, and why.
struct InvalidServerConfiguration {
    QUuid id;
    QString name;
    QString reason;
};

class ParseError : public Error {
public:
    enum class Kind { invalid, incomplete };
    static ParseError invalid(InvalidServerConfiguration server);
    static ParseError incomplete();

    Kind kind() const { return m_kind; }
    const InvalidServerConfiguration &server() const { return m_server; }

private:
    ParseError(Kind kind, QString message, InvalidServerConfiguration server)
        : Error(std::move(message)), m_kind(kind), m_server(std::move(server))
    {
    }
    Kind m_kind;
    InvalidServerConfiguration m_server;
};

} // namespace velmora
