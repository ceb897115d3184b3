#include "MCPClients/JSONRPCSession.h"

#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "MCPClients/Deadline.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPTransport.h"
#include <QTimer>

#include <coroutine>
#include <unordered_map>

namespace velmora {

namespace {

Logger &sessionLogger()
{
    static Logger logger(QStringLiteral("MCPClients"));
    return logger;
}

QCoro::Task<> sendDetached(std::shared_ptr<MCPTransport> transport, QByteArray message)
{
    try {
        Deadline deadline(std::chrono::seconds(10));
        QCoro::Task<> sending = transport->send(std::move(message), deadline.token());
        co_await sending;
    } catch (...) {
        // The server asked for something it will not wait long for; nothing to tell anyone.
    }
}

// One request waiting for its answer. It is settled exactly once (answer,
// failure or time-out) and resumes its waiter right there, without a trip
// through the event loop: an answer costs one wake-up of the loop.
struct Pending {
    std::optional<OrderedJson> answer;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    bool settled = false;

    void settle()
    {
        settled = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }

    struct Awaiter {
        Pending &pending;
        bool await_ready() const { return pending.settled; }
        void await_suspend(std::coroutine_handle<> handle) { pending.waiter = handle; }
        void await_resume() const {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }
};

} // namespace

struct JSONRPCSession::Core : std::enable_shared_from_this<JSONRPCSession::Core> {
    std::shared_ptr<MCPTransport> transport;
    std::unordered_map<qint64, std::shared_ptr<Pending>> pending;
    qint64 nextId = 1;
    std::exception_ptr closedReason;
    QString protocolVersion;

    void fail(std::exception_ptr reason)
    {
        if (closedReason)
            return;
        closedReason = reason ? reason : std::make_exception_ptr(MCPError::connectionClosed(QStringLiteral("closed")));
        const auto self = shared_from_this(); // a resumed request may let go of the session
        auto waiting = std::move(pending);
        pending.clear();
        for (auto &[id, request] : waiting) {
            request->error = closedReason;
            request->settle();
        }
    }

    void dispatch(const QByteArray &bytes)
    {
        const auto self = shared_from_this(); // a resumed request may let go of the session
        OrderedJson message;
        try {
            message = json::parseOrdered(bytes);
        } catch (const std::exception &e) {
            // A line of diagnostics on the wrong stream, or garbage: not ours to answer.
            VLOG_DEBUG(sessionLogger(), QStringLiteral("Skipped a frame that is not JSON: %1").arg(errorMessage(e)));
            return;
        }
        if (message.is_array()) {
            for (const auto &element : message)
                dispatchOne(element);
        } else {
            dispatchOne(message);
        }
    }

    void dispatchOne(const OrderedJson &message)
    {
        if (!message.is_object())
            return;
        const auto method = message.find("method");
        const auto id = message.find("id");
        if (method != message.end()) {
            if (id != message.end() && !id->is_null())
                answerServerRequest(*id, method->is_string() ? method->get<std::string>() : std::string());
            return; // notifications (progress, logging, list changes) need no answer
        }
        if (id == message.end() || !id->is_number_integer())
            return;
        const auto found = pending.find(id->get<qint64>());
        if (found == pending.end())
            return; // the answer to a request that was abandoned
        const std::shared_ptr<Pending> request = std::move(found->second);
        pending.erase(found);
        if (message.contains("result") || message.contains("error"))
            request->answer = message;
        else
            request->error = std::make_exception_ptr(MCPError::malformedMessage(QStringLiteral("an answer without result or error")));
        request->settle();
    }

    void answerServerRequest(const OrderedJson &id, const std::string &method)
    {
        OrderedJson reply{{"jsonrpc", "2.0"}, {"id", id}};
        if (method == "ping")
            reply["result"] = OrderedJson::object();
        else
            reply["error"] = OrderedJson{{"code", -32601}, {"message", "Method not found"}};
        sendDetached(transport, json::dump(reply));
    }
};

JSONRPCSession::JSONRPCSession(std::shared_ptr<MCPTransport> transport) : m_core(std::make_shared<Core>())
{
    m_core->transport = std::move(transport);
    std::weak_ptr<Core> weak = m_core;
    m_core->transport->onMessage = [weak](const QByteArray &message) {
        if (auto core = weak.lock())
            core->dispatch(message);
    };
    m_core->transport->onClosed = [weak](std::exception_ptr reason) {
        if (auto core = weak.lock())
            core->fail(reason);
    };
}

JSONRPCSession::~JSONRPCSession()
{
    m_core->transport->onMessage = nullptr;
    m_core->transport->onClosed = nullptr;
    m_core->transport->close();
    m_core->fail(std::make_exception_ptr(MCPError::connectionClosed(QStringLiteral("the client went away"))));
}

QString JSONRPCSession::protocolVersion() const
{
    return m_core->protocolVersion;
}

QCoro::Task<OrderedJson> JSONRPCSession::request(QString method, OrderedJson params, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Core> core = m_core;
    if (core->closedReason)
        std::rethrow_exception(core->closedReason);
    const qint64 id = core->nextId++;
    OrderedJson message{{"jsonrpc", "2.0"}, {"id", id}, {"method", method.toStdString()}};
    if (!params.is_null())
        message["params"] = std::move(params);
    const auto request = std::make_shared<Pending>();
    core->pending.emplace(id, request);
    bool timedOut = false;
    std::stop_source stop; // ends a send still under way (an HTTP exchange) at the time-out
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&timedOut, &stop, request, core, id] {
        if (request->settled)
            return;
        core->pending.erase(id);
        timedOut = true;
        stop.request_stop();
        request->settle();
    });
    deadline.start(timeout);
    std::exception_ptr failure;
    try {
        QCoro::Task<> sending = core->transport->send(json::dump(message), stop.get_token());
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && !timedOut) {
        core->pending.erase(id);
        std::rethrow_exception(failure);
    }
    co_await *request;
    deadline.stop();
    if (timedOut) {
        if (!core->closedReason) {
            OrderedJson cancelled{{"jsonrpc", "2.0"},
                                  {"method", "notifications/cancelled"},
                                  {"params", {{"requestId", id}, {"reason", "timed out"}}}};
            sendDetached(core->transport, json::dump(cancelled));
        }
        throw MCPError::requestTimedOut(method);
    }
    if (request->error)
        std::rethrow_exception(request->error);
    std::optional<OrderedJson> &answer = request->answer;
    if (!answer)
        throw MCPError::noResult();
    if (const auto error = answer->find("error"); error != answer->end()) {
        qint64 code = 0;
        QString text;
        if (error->is_object()) {
            if (const auto c = error->find("code"); c != error->end() && c->is_number_integer())
                code = c->get<qint64>();
            if (const auto m = error->find("message"); m != error->end() && m->is_string())
                text = QString::fromStdString(m->get<std::string>());
        }
        throw MCPError::serverError(code, text);
    }
    co_return std::move((*answer)["result"]);
}

QCoro::Task<> JSONRPCSession::notify(QString method, OrderedJson params, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Core> core = m_core;
    if (core->closedReason)
        std::rethrow_exception(core->closedReason);
    OrderedJson message{{"jsonrpc", "2.0"}, {"method", method.toStdString()}};
    if (!params.is_null())
        message["params"] = std::move(params);
    Deadline deadline(timeout);
    bool timedOut = false;
    try {
        QCoro::Task<> sending = core->transport->send(json::dump(message), deadline.token());
        co_await sending;
    } catch (...) {
        if (!deadline.expired())
            throw;
        timedOut = true;
    }
    if (timedOut)
        throw MCPError::requestTimedOut(method);
}

QCoro::Task<OrderedJson> JSONRPCSession::initialize(std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Core> core = m_core;
    OrderedJson params{{"protocolVersion", latestProtocolVersion},
                       {"capabilities", OrderedJson::object()},
                       {"clientInfo", {{"name", clientName}, {"version", clientVersion}}}};
    QCoro::Task<OrderedJson> initializing = request(QStringLiteral("initialize"), std::move(params), timeout);
    OrderedJson result = co_await initializing;
    if (!result.is_object())
        throw MCPError::malformedMessage(QStringLiteral("the initialize result is not an object"));
    if (const auto version = result.find("protocolVersion"); version != result.end() && version->is_string())
        core->protocolVersion = QString::fromStdString(version->get<std::string>());
    core->transport->setProtocolVersion(core->protocolVersion);
    QCoro::Task<> initialized = notify(QStringLiteral("notifications/initialized"), OrderedJson(), timeout);
    co_await initialized;
    co_return result;
}

} // namespace velmora
