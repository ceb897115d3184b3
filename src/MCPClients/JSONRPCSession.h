#pragma once

// A JSON-RPC 2.0 session with an MCP server over one transport: requests
// matched to their answers by id, notifications, and the MCP initialize
// handshake. The server's own requests are answered (ping) or refused
// (anything else: method not found); its notifications are ignored. Every
// request is bounded by a time-out; a request that runs out is abandoned and
// the server is told so. When the transport closes, every open request fails
// with the transport's reason. Main thread (the transport's thread).

#include "Foundation/JsonFwd.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <initializer_list>
#include <coroutine>
#include <memory>

namespace velmora {

class MCPTransport;

class JSONRPCSession {
public:
    explicit JSONRPCSession(std::shared_ptr<MCPTransport> transport);
    ~JSONRPCSession();
    JSONRPCSession(const JSONRPCSession &) = delete;
    JSONRPCSession &operator=(const JSONRPCSession &) = delete;

    // The request's result. Throws MCPError: serverError for an error answer,
    // requestTimedOut, the transport's reason when it closed, malformedMessage
    // for an answer with neither result nor error.
    QCoro::Task<OrderedJson> request(QString method, OrderedJson params, std::chrono::milliseconds timeout);
    // The same with the params already encoded (JSON text; empty for none).
    QCoro::Task<OrderedJson> request(QString method, QByteArray params, std::chrono::milliseconds timeout);
    // The same with the params in pieces, for a caller that reads the answer
    // message more cheaply than the full decoder: reader reads it where it
    // lies, as the server wrote it, and what it returns is the request's
    // outcome (co_await what this returns); what it throws, the request
    // throws. mcpAnswerResult() is what request() makes of an answer.
    using AnswerReader = QString (*)(QByteArrayView answer);
    class AnswerWait;
    AnswerWait requestAnswer(QString method, std::initializer_list<QByteArrayView> params,
                             std::chrono::milliseconds timeout, AnswerReader reader);

    QCoro::Task<> notify(QString method, OrderedJson params, std::chrono::milliseconds timeout);

    // "initialize" with the client's identity, then "notifications/initialized",
    // both within timeout. Returns the initialize result.
    QCoro::Task<OrderedJson> initialize(std::chrono::milliseconds timeout);

    // The protocol version the server chose; empty before initialize.
    QString protocolVersion() const;

    // The client's identity and the newest protocol version it speaks.
    static constexpr const char *clientName = "Velmora";
    static constexpr const char *clientVersion = "1.0.0";
    static constexpr const char *latestProtocolVersion = "2025-11-25";

private:
    struct Core;
    struct Request;
    std::shared_ptr<Core> m_core;
};

// The result of an answer message; throws MCPError: serverError for an error
// answer, malformedMessage for one with neither result nor error.
OrderedJson mcpAnswerResult(OrderedJson &&answer);

// A request's wait for its answer message, without a coroutine of its own:
// the answer of a server that answers at once is in before it is awaited.
class JSONRPCSession::AnswerWait {
public:
    bool await_ready() const;
    void await_suspend(std::coroutine_handle<> waiter);
    QString await_resume();

private:
    friend class JSONRPCSession;
    AnswerWait(std::shared_ptr<Core> core, std::shared_ptr<Request> request, qint64 id, QString method);

    std::shared_ptr<Core> m_core;
    std::shared_ptr<Request> m_request;
    qint64 m_id;
    QString m_method;
};

} // namespace velmora
