#include "MCPClients/MCPSessionClient.h"

#include "Foundation/Json.h"
#include "Foundation/JsonScanner.h"
#include "MCPClients/Deadline.h"
#include "MCPClients/JSONRPCSession.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPTransport.h"

#include <QSet>

namespace velmora {

namespace {
// A server that hands out cursors for ever must not keep the listing going.
constexpr int maxToolPages = 100;
} // namespace

MCPClientOptions &MCPClientOptions::defaults()
{
    static MCPClientOptions options;
    return options;
}

MCPSessionClient::MCPSessionClient(MCPClientOptions options) : m_options(options) {}

MCPSessionClient::~MCPSessionClient() = default;

QCoro::Task<> MCPSessionClient::connect()
{
    if (m_connected)
        co_return;
    m_session.reset();
    std::exception_ptr failure;
    Deadline deadline(m_options.connectTimeout);
    try {
        bool timedOut = false;
        try {
            QCoro::Task<std::shared_ptr<MCPTransport>> making = makeTransport(deadline.token());
            std::shared_ptr<MCPTransport> transport = co_await making;
            m_session = std::make_unique<JSONRPCSession>(transport);
            QCoro::Task<> opening = transport->open(deadline.token());
            co_await opening;
        } catch (...) {
            if (!deadline.expired())
                throw;
            timedOut = true;
        }
        if (timedOut)
            throw MCPError::initializationFailed(QStringLiteral("the server did not start in time"));
        QCoro::Task<OrderedJson> initializing = m_session->initialize(std::max(deadline.remaining(), std::chrono::milliseconds(1)));
        co_await initializing;
        m_connected = true;
    } catch (...) {
        failure = connectFailure(std::current_exception());
    }
    if (failure) {
        m_session.reset();
        std::rethrow_exception(failure);
    }
}

QCoro::Task<QList<ToolDefinition>> MCPSessionClient::listTools()
{
    if (!m_connected) {
        QCoro::Task<> connecting = connect();
        co_await connecting;
    }
    QList<ToolDefinition> tools;
    std::optional<QString> cursor;
    QSet<QString> seenCursors;
    for (int page = 0; page < maxToolPages; ++page) {
        OrderedJson params = OrderedJson::object();
        if (cursor)
            params["cursor"] = cursor->toStdString();
        QCoro::Task<OrderedJson> listing = m_session->request(QStringLiteral("tools/list"), std::move(params),
                                                              m_options.requestTimeout);
        const OrderedJson result = co_await listing;
        MCPToolPage current = mcpToolPage(result);
        tools.append(std::move(current.tools));
        if (!current.nextCursor || current.nextCursor->isEmpty() || seenCursors.contains(*current.nextCursor))
            break;
        seenCursors.insert(*current.nextCursor);
        cursor = std::move(current.nextCursor);
    }
    co_return tools;
}

QCoro::Task<QString> MCPSessionClient::callTool(QString name, std::optional<QString> arguments)
{
    if (!m_connected) {
        QCoro::Task<> connecting = connect();
        co_await connecting;
    }
    QByteArray params = R"({"name":)" + json::dump(OrderedJson(name.toStdString())) + R"(,"arguments":)"
                      + mcpCallArguments(arguments) + '}';
    QCoro::Task<OrderedJson> calling = m_session->request(QStringLiteral("tools/call"), std::move(params),
                                                          m_options.requestTimeout);
    const OrderedJson result = co_await calling;
    co_return mcpCallResultText(result);
}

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
