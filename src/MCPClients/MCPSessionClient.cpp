/*
 * Runs an MCP client's operations over one JSON-RPC session, which is made on first use. Listing
 * and calling both go through connect() when no handshake has completed yet, and then send their
 * requests on the session it leaves in m_session. A failed attempt drops that session, so the next
 * operation starts with a new transport.
 */
#include "MCPClients/MCPSessionClient.h"

#include "Foundation/Json.h"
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

// Hands out a mutable reference to one shared object. Each client copies its options when it is
// built, so a change here reaches only clients built later.
MCPClientOptions &MCPClientOptions::defaults()
{
    static MCPClientOptions options;
    return options;
}

MCPSessionClient::MCPSessionClient(MCPClientOptions options) : m_options(options) {}

// Defined here because the unique_ptr member needs the complete JSONRPCSession to delete it.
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
            // Once the deadline has expired, whatever was thrown is reported as a time-out; an
            // earlier error passes on unchanged.
            if (!deadline.expired())
                throw;
            timedOut = true;
        }
        if (timedOut)
            throw MCPError::initializationFailed(QStringLiteral("the server did not start in time"));
        // The handshake gets what opening left over: with 10 s allowed and 4 s used, 6 s. The
        // floor of 1 ms keeps the bound positive when nothing is left.
        QCoro::Task<OrderedJson> initializing = m_session->initialize(std::max(deadline.remaining(), std::chrono::milliseconds(1)));
        co_await initializing;
        m_connected = true;
    } catch (...) {
        // Runs before the session is reset below, so an override can still look at the failed
        // attempt.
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
        // The page's tools are already kept when this ends the loop. With next cursors a, b, a,
        // three pages are fetched and the repeated a stops it.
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
    // For a tool echo with {"a":1}, the three pieces sent below join to
    // {"name":"echo","arguments":{"a":1}}. Repeated calls of one tool reuse the head.
    if (name != m_callHeadOf) {
        m_callHead = R"({"name":)" + json::quoted(name) + R"(,"arguments":)";
        m_callHeadOf = name;
    }
    // The arguments are read into the request's text before anything else
    // can run: a call made meanwhile may reuse their buffer.
    mcpCallArgumentsInto(m_callArguments, arguments);
    static constexpr QByteArrayView callEnd("}"); // measured once, when compiled
    JSONRPCSession::AnswerWait answer = m_session->requestAnswer(
        QStringLiteral("tools/call"), {m_callHead, m_callArguments, callEnd},
        m_options.requestTimeout, &mcpCallAnswerText);
    co_return co_await answer;
}

} // namespace velmora
