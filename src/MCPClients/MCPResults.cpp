#include "MCPClients/MCPSessionClient.h"

#include "Foundation/Json.h"
#include "Foundation/JsonScanner.h"
#include "MCPClients/MCPError.h"

// What a server's results mean, apart from the session that fetches them, so
// that the fuzz target reads them without any of the transport code.

namespace velmora {

MCPToolPage mcpToolPage(const OrderedJson &result)
{
    MCPToolPage page;
    const auto tools = result.is_object() ? result.find("tools") : result.end();
    if (!result.is_object() || tools == result.end() || !tools->is_array())
        throw MCPError::malformedMessage(QStringLiteral("a tool list without \"tools\""));
    for (const auto &tool : *tools) {
        if (!tool.is_object())
            continue;
        const auto name = tool.find("name");
        if (name == tool.end() || !name->is_string())
            continue;
        ToolDefinition definition;
        definition.name = QString::fromStdString(name->get<std::string>());
        if (const auto description = tool.find("description"); description != tool.end() && description->is_string())
            definition.description = QString::fromStdString(description->get<std::string>());
        if (const auto schema = tool.find("inputSchema"); schema != tool.end() && !schema->is_null()) {
            try {
                definition.parameters = QString::fromUtf8(json::dump(*schema));
            } catch (...) {
                // A schema that cannot be written leaves the tool without parameters.
            }
        }
        page.tools.append(std::move(definition));
    }
    if (const auto next = result.find("nextCursor"); next != result.end() && next->is_string())
        page.nextCursor = QString::fromStdString(next->get<std::string>());
    return page;
}

QByteArray mcpCallArguments(const std::optional<QString> &arguments)
{
    if (!arguments)
        return QByteArrayLiteral("{}");
    const QByteArray text = arguments->toUtf8().trimmed();
    // An object the strict scanner reads whole goes as it is; whatever it
    // leaves is the full decoder's to judge.
    if (text.startsWith('{')) {
        try {
            JsonScanner scanner(text);
            scanner.skipValue();
            scanner.expectEnd();
            return text;
        } catch (const JsonScanner::Unsupported &) {
        }
    }
    const OrderedJson decoded = json::parseOrdered(text);
    return decoded.is_object() ? json::dump(decoded) : QByteArrayLiteral("{}");
}

QString mcpCallResultText(const OrderedJson &result)
{
    QStringList texts;
    if (result.is_object()) {
        if (const auto content = result.find("content"); content != result.end() && content->is_array()) {
            for (const auto &part : *content) {
                if (!part.is_object() || part.value("type", std::string()) != "text")
                    continue;
                if (const auto text = part.find("text"); text != part.end() && text->is_string())
                    texts.append(QString::fromStdString(text->get<std::string>()));
            }
        }
    }
    QString text = texts.join(QLatin1Char('\n'));
    bool isError = false;
    if (result.is_object()) {
        const auto flag = result.find("isError");
        isError = flag != result.end() && flag->is_boolean() && flag->get<bool>();
    }
    if (isError)
        throw MCPError::toolExecutionFailed(text);
    return text;
}

} // namespace velmora
