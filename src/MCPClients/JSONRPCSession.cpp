#include "MCPClients/JSONRPCSession.h"

#include "Foundation/Json.h"
#include "Foundation/JsonScanner.h"
#include "Foundation/Logger.h"
#include "MCPClients/Deadline.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPTransport.h"
#include <QDeadlineTimer>
#include <QTimer>

#include <coroutine>
#include <optional>
#include <unordered_map>
#include <vector>

namespace velmora {

namespace {

Logger &sessionLogger()
{
    static Logger logger(QStringLiteral("MCPClients"));
    return logger;
}

// Sends a message that expects no answer within timeout; returns whether it
// was delivered in time. Once it returns, the exchange may end (see
// MCPTransport::send).
QCoro::Task<bool> deliverWithin(std::shared_ptr<MCPTransport> transport, QByteArray message,
                                std::chrono::milliseconds timeout)
{
    Deadline deadline(timeout);
    std::stop_source finished;
    LinkedStop done(deadline.token(), finished.get_token());
    std::exception_ptr failure;
    try {
        QCoro::Task<> sending = transport->send(std::move(message), false, done.token());
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    finished.request_stop();
    if (failure && !deadline.expired())
        std::rethrow_exception(failure);
    co_return !failure;
}

QCoro::Task<> sendDetached(std::shared_ptr<MCPTransport> transport, QByteArray message)
{
    try {
        QCoro::Task<bool> sending = deliverWithin(std::move(transport), std::move(message), std::chrono::seconds(10));
        co_await sending;
    } catch (...) {
        // The server asked for something it will not wait long for; nothing to tell anyone.
    }
}

// The answer nearly every tool call gets, {"jsonrpc":"2.0","id":N,"result":
// {"content":[{"type":…,"text":…},…],"isError":…}}, read straight from its
// bytes into the result the full decoder makes of it (members in their
// order): the id and that result. Anything else (another member, a part with
// data, whatever the scanner leaves to the full decoder) is nothing here and
// takes the full decoder's way.
struct QuickAnswer {
    qint64 id = 0;
    OrderedJson result;
};

std::optional<QuickAnswer> quickAnswer(QByteArrayView bytes)
{
    enum class Member { other, jsonrpc, id, result, content, isError, type, text };
    const auto nameOf = [](std::string_view name) {
        static constexpr std::pair<std::string_view, Member> names[] = {
            {"jsonrpc", Member::jsonrpc}, {"id", Member::id},           {"result", Member::result},
            {"content", Member::content}, {"isError", Member::isError}, {"type", Member::type},
            {"text", Member::text},
        };
        for (const auto &[known, member] : names) {
            if (name == known)
                return member;
        }
        return Member::other;
    };
    try {
        JsonScanner scanner(bytes);
        std::optional<qint64> id;
        std::optional<OrderedJson> result;
        const auto readPart = [&] {
            OrderedJson part = OrderedJson::object();
            scanner.object(nameOf, [&](Member member) {
                if (member != Member::type && member != Member::text)
                    JsonScanner::unsupported();
                part[member == Member::type ? "type" : "text"] = std::string(scanner.string());
            });
            return part;
        };
        scanner.object(nameOf, [&](Member member) {
            switch (member) {
            case Member::jsonrpc:
                if (scanner.string() != "2.0")
                    JsonScanner::unsupported();
                return;
            case Member::id:
                id = scanner.integer();
                return;
            case Member::result:
                result = OrderedJson::object();
                scanner.object(nameOf, [&](Member field) {
                    if (field == Member::content) {
                        OrderedJson parts = OrderedJson::array();
                        scanner.array([&] { parts.push_back(readPart()); });
                        (*result)["content"] = std::move(parts);
                    } else if (field == Member::isError) {
                        const std::optional<bool> flag = scanner.optionalBool();
                        if (!flag)
                            JsonScanner::unsupported();
                        (*result)["isError"] = *flag;
                    } else {
                        JsonScanner::unsupported();
                    }
                });
                return;
            default:
                JsonScanner::unsupported();
            }
        });
        scanner.expectEnd();
        if (!id || !result)
            return std::nullopt;
        return QuickAnswer{*id, std::move(*result)};
    } catch (const JsonScanner::Unsupported &) {
        return std::nullopt;
    }
}

// The text of a request (with an id) or a notification.
QByteArray envelope(std::optional<qint64> id, const QString &method, const QByteArray &params)
{
    QByteArray text;
    text.reserve(128);
    text.append(R"({"jsonrpc":"2.0",)");
    if (id)
        text.append(R"("id":)").append(QByteArray::number(*id)).append(',');
    text.append(R"("method":)").append(json::quoted(method));
    if (!params.isEmpty())
        text.append(R"(,"params":)").append(params);
    text.append('}');
    return text;
}

// What can be told of a frame that does not parse: whether it looks like a
// JSON-RPC message at all, and the id and method of its top level where they
// can be read. Reads the bytes once, never recursing however deep they nest.
struct FrameOutline {
    bool looksLikeJson = false;
    bool hasId = false;
    std::optional<qint64> id; // when it is an integer, as ours are
    bool hasMethod = false;
};

FrameOutline outlineOf(QByteArrayView bytes)
{
    FrameOutline outline;
    const char *p = bytes.data();
    const char *const end = p + bytes.size();
    const auto space = [&] {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r'))
            ++p;
    };
    // Past a string whose opening quote p is at; false when it does not end.
    const auto skipString = [&] {
        for (++p; p < end; ++p) {
            if (*p == '\\')
                ++p;
            else if (*p == '"')
                return ++p, true;
        }
        return false;
    };
    space();
    if (p == end || (*p != '{' && *p != '['))
        return outline;
    outline.looksLikeJson = true;
    if (*p == '[')
        return outline; // a batch: which answers it holds cannot be told
    ++p;
    while (true) {
        space();
        if (p == end || *p != '"')
            return outline;
        const char *keyStart = p + 1;
        if (!skipString())
            return outline;
        const QByteArrayView key(keyStart, p - 1 - keyStart);
        space();
        if (p == end || *p != ':')
            return outline;
        ++p;
        space();
        if (key == "method")
            outline.hasMethod = true;
        if (key == "id") {
            outline.hasId = true;
            const char *digits = p;
            if (p < end && *p == '-')
                ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            bool ok = false;
            const qint64 id = QByteArrayView(digits, p - digits).toLongLong(&ok);
            if (ok)
                outline.id = id;
        }
        // Skip the value: strings whole, nesting by counting brackets.
        int depth = 0;
        while (p < end) {
            const char c = *p;
            if (c == '"') {
                if (!skipString())
                    return outline;
                continue;
            }
            if (c == '{' || c == '[') {
                ++depth;
            } else if (c == '}' || c == ']') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0) {
                break;
            }
            ++p;
        }
        if (p == end || *p != ',')
            return outline;
        ++p;
    }
}

// One request waiting for its answer. It is settled exactly once (answer,
// failure or time-out) and resumes its waiter right there, without a trip
// through the event loop: an answer costs one wake-up of the loop.
struct Pending {
    std::optional<OrderedJson> answer;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    std::chrono::steady_clock::time_point due; // when it times out
    bool settled = false;
    bool timedOut = false;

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
    // One timer for every waiting request, armed for the earliest time-out
    // and left running when a request is answered first: a request costs a
    // look at the clock, not a timer of its own.
    QTimer sweeper;
    std::chrono::steady_clock::time_point sweeperDue;

    Core()
    {
        sweeper.setSingleShot(true);
        QObject::connect(&sweeper, &QTimer::timeout, [this] { sweep(); });
    }

    void watch(const Pending &request)
    {
        if (!sweeper.isActive() || request.due < sweeperDue)
            armSweeper(request.due);
    }

    void armSweeper(std::chrono::steady_clock::time_point due)
    {
        sweeperDue = due;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        sweeper.start(std::max(wait, std::chrono::milliseconds(0)));
    }

    // Times out the requests whose time has come.
    void sweep()
    {
        const auto self = shared_from_this(); // a resumed request may let go of the session
        const auto now = std::chrono::steady_clock::now();
        std::vector<std::shared_ptr<Pending>> expired;
        std::optional<std::chrono::steady_clock::time_point> next;
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second->due <= now) {
                expired.push_back(std::move(it->second));
                it = pending.erase(it);
            } else {
                next = next ? std::min(*next, it->second->due) : it->second->due;
                ++it;
            }
        }
        if (next)
            armSweeper(*next);
        for (const auto &request : expired) {
            request->timedOut = true;
            request->settle();
        }
    }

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

    // Fails the waiting requests (all of them, or the one with id) without closing the session.
    void failWaiting(std::exception_ptr error, std::optional<qint64> id = std::nullopt)
    {
        std::vector<std::shared_ptr<Pending>> failing;
        if (id) {
            if (const auto found = pending.find(*id); found != pending.end()) {
                failing.push_back(std::move(found->second));
                pending.erase(found);
            }
        } else {
            for (auto &[key, request] : pending)
                failing.push_back(std::move(request));
            pending.clear();
        }
        for (const auto &request : failing) {
            request->error = error;
            request->settle();
        }
    }

    // A frame that does not parse. Lines of diagnostics on the wrong stream
    // are passed over; a message that cannot be read fails the request it
    // answers at once, rather than leave it to wait out its bound, or every
    // waiting request when which one cannot be told.
    void takeMalformed(const QByteArray &bytes, const QString &reason)
    {
        const FrameOutline outline = outlineOf(bytes);
        if (!outline.looksLikeJson) {
            VLOG_DEBUG(sessionLogger(), QStringLiteral("Skipped a frame that is not JSON: %1").arg(reason));
            return;
        }
        if (outline.hasMethod || (outline.hasId && !outline.id)) {
            VLOG_WARNING(sessionLogger(), QStringLiteral("Skipped a message that cannot be read: %1").arg(reason));
            return; // a request or notification of the server's, or an answer to no request of ours
        }
        failWaiting(std::make_exception_ptr(MCPError::malformedMessage(QStringLiteral("its answer cannot be read (%1)").arg(reason))),
                    outline.id);
    }

    void dispatch(const QByteArray &bytes)
    {
        const auto self = shared_from_this(); // a resumed request may let go of the session
        if (std::optional<QuickAnswer> quick = quickAnswer(bytes)) {
            OrderedJson message = OrderedJson::object();
            message["result"] = std::move(quick->result);
            takeAnswer(quick->id, std::move(message));
            return;
        }
        OrderedJson message;
        try {
            message = json::parseOrdered(bytes);
        } catch (const DecodingError &e) {
            takeMalformed(bytes, e.detail());
            return;
        } catch (const std::exception &e) {
            takeMalformed(bytes, errorMessage(e));
            return;
        }
        if (message.is_array()) {
            for (auto &element : message)
                dispatchOne(std::move(element));
        } else {
            dispatchOne(std::move(message));
        }
    }

    void dispatchOne(OrderedJson &&message)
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
        takeAnswer(id->get<qint64>(), std::move(message));
    }

    void takeAnswer(qint64 id, OrderedJson &&message)
    {
        const auto found = pending.find(id);
        if (found == pending.end())
            return; // the answer to a request that was abandoned
        const std::shared_ptr<Pending> request = std::move(found->second);
        pending.erase(found);
        if (message.contains("result") || message.contains("error"))
            request->answer = std::move(message);
        else
            request->error = std::make_exception_ptr(MCPError::malformedMessage(QStringLiteral("an answer without result or error")));
        request->settle();
    }

    // Sends one request's message beside the wait for its answer, and fails
    // the request when the message cannot be delivered (or its exchange ended
    // without the answer), unless the answer came first. A send that goes on
    // after the answer (an event stream the server keeps open) keeps nobody
    // waiting.
    static QCoro::Task<> sendRequest(std::shared_ptr<Core> core, std::shared_ptr<Pending> request, qint64 id,
                                     QByteArray message, std::stop_token done)
    {
        try {
            QCoro::Task<> sending = core->transport->send(std::move(message), true, std::move(done));
            co_await sending;
        } catch (...) {
            if (!request->settled) {
                core->pending.erase(id);
                request->error = std::current_exception();
                request->settle();
            }
        }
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
    return request(std::move(method), params.is_null() ? QByteArray() : json::dump(params), timeout);
}

QCoro::Task<OrderedJson> JSONRPCSession::request(QString method, QByteArray params, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Core> core = m_core;
    if (core->closedReason)
        std::rethrow_exception(core->closedReason);
    const qint64 id = core->nextId++;
    QByteArray message = envelope(id, method, params);
    const auto request = std::make_shared<Pending>();
    request->due = std::chrono::steady_clock::now() + timeout;
    core->pending.emplace(id, request);
    core->watch(*request);
    std::stop_source done; // lets the exchange end once the answer is in, or the wait is over
    Core::sendRequest(core, request, id, std::move(message), done.get_token());
    co_await *request;
    done.request_stop();
    const bool timedOut = request->timedOut;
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
    QCoro::Task<bool> sending = deliverWithin(core->transport,
                                              envelope(std::nullopt, method, params.is_null() ? QByteArray() : json::dump(params)),
                                              timeout);
    if (!co_await sending)
        throw MCPError::requestTimedOut(method);
}

QCoro::Task<OrderedJson> JSONRPCSession::initialize(std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Core> core = m_core;
    const QDeadlineTimer bound(timeout); // for the two messages together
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
    QCoro::Task<> initialized = notify(QStringLiteral("notifications/initialized"), OrderedJson(),
                                       std::chrono::milliseconds(std::max<qint64>(1, bound.remainingTime())));
    co_await initialized;
    co_return result;
}

} // namespace velmora
