#include "MCPClients/JSONRPCSession.h"

#include "Foundation/Json.h"
#include "Foundation/Logger.h"
#include "MCPClients/Deadline.h"
#include "MCPClients/MCPError.h"
#include "MCPClients/MCPTransport.h"
#include <QDeadlineTimer>
#include <QTimer>

#include <array>
#include <cstring>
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

// The text of a request (with an id) or a notification, made in one piece
// into text (whose buffer is reused when it is its only holder); method is
// the method's name as a JSON string, params pieces of the params' text (none
// for no params), end what the transport ends a message with.
void envelopeInto(QByteArray &text, std::optional<qint64> id, QByteArrayView method,
                  std::initializer_list<QByteArrayView> params, QByteArrayView end = {})
{
    // A request's id (counted up from 1) in decimal, by a loop of its own:
    // the library's conversion touches more code and its table of digits.
    char digits[24];
    char *const digitsEnd = digits + sizeof digits;
    char *digitsStart = digitsEnd;
    if (id) {
        for (quint64 rest = quint64(*id); rest != 0 || digitsStart == digitsEnd; rest /= 10)
            *--digitsStart = char('0' + rest % 10);
    }
    const QByteArrayView idText(digitsStart, digitsEnd - digitsStart);
    // The fixed pieces measured when compiled, not at each message.
    static constexpr QByteArrayView start = R"({"jsonrpc":"2.0",)", idKey = R"("id":)", comma = ",",
                                    methodKey = R"("method":)", paramsKey = R"(,"params":)";
    const QByteArrayView head[] = {start, id ? idKey : QByteArrayView(), idText, id ? comma : QByteArrayView(),
                                   methodKey, method, params.size() ? paramsKey : QByteArrayView()};
    qsizetype size = 1 + end.size();
    for (const QByteArrayView piece : head)
        size += piece.size();
    for (const QByteArrayView piece : params)
        size += piece.size();
    text.resize(size);
    char *out = text.data();
    const auto put = [&out](QByteArrayView piece) {
        if (!piece.isEmpty())
            std::memcpy(out, piece.data(), size_t(piece.size()));
        out += piece.size();
    };
    for (const QByteArrayView piece : head)
        put(piece);
    for (const QByteArrayView piece : params)
        put(piece);
    *out++ = '}';
    put(end);
}

QByteArray envelope(std::optional<qint64> id, QByteArrayView method, std::initializer_list<QByteArrayView> params)
{
    QByteArray text;
    envelopeInto(text, id, method, params);
    return text;
}

QByteArray notification(const QString &method, const QByteArray &params)
{
    if (params.isEmpty())
        return envelope(std::nullopt, json::quoted(method), {});
    return envelope(std::nullopt, json::quoted(method), {params});
}

// Whether "method" (with its quotes) is anywhere in bytes, looked for by
// skipping ahead on the byte under the needle's end (an answer's text has
// many quotes: a search that stops at each one costs more than the rest of
// the answer's reading).
bool containsMethodKey(QByteArrayView bytes)
{
    static constexpr std::string_view needle = "\"method\"";
    constexpr size_t last = needle.size() - 1;
    static constexpr auto skips = [] {
        std::array<unsigned char, 256> table{};
        table.fill(static_cast<unsigned char>(needle.size()));
        for (size_t i = 0; i < last; ++i)
            table[static_cast<unsigned char>(needle[i])] = static_cast<unsigned char>(last - i);
        return table;
    }();
    const char *const data = bytes.data();
    const size_t size = size_t(bytes.size());
    for (size_t at = 0; at + needle.size() <= size;) {
        const unsigned char end = static_cast<unsigned char>(data[at + last]);
        if (end == '"' && std::memcmp(data + at, needle.data(), last) == 0)
            return true;
        at += skips[end];
    }
    return false;
}

// The id of an answer whose last member is its id, as a server writes its
// answers ({"result":…,"jsonrpc":"2.0","id":N}), read from the end of its
// text; nothing for any other text. The text may yet not parse: whoever takes
// the answer reads it whole.
std::optional<qint64> trailingAnswerId(QByteArrayView bytes)
{
    static constexpr QByteArrayView key = "\"id\":";
    const char *const begin = bytes.data();
    const char *p = begin + bytes.size();
    const auto spaceBack = [&] {
        while (p > begin && (p[-1] == ' ' || p[-1] == '\t' || p[-1] == '\n' || p[-1] == '\r'))
            --p;
    };
    spaceBack();
    if (p == begin || *--p != '}')
        return std::nullopt;
    spaceBack();
    const char *const digitsEnd = p;
    while (p > begin && p[-1] >= '0' && p[-1] <= '9')
        --p;
    if (p == digitsEnd || digitsEnd - p > 18)
        return std::nullopt;
    qint64 id = 0;
    for (const char *digit = p; digit < digitsEnd; ++digit)
        id = id * 10 + (*digit - '0');
    spaceBack();
    if (p - begin < key.size() || std::memcmp(p - key.size(), key.data(), size_t(key.size())) != 0)
        return std::nullopt;
    p -= key.size();
    spaceBack();
    if (p == begin || (p[-1] != ',' && p[-1] != '{'))
        return std::nullopt;
    // A request or notification of the server's is no answer.
    if (containsMethodKey(bytes))
        return std::nullopt;
    return id;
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

} // namespace

// One request waiting for its answer. It is settled exactly once (answer,
// failure or time-out) and resumes its waiter right there, without a trip
// through the event loop: an answer costs one wake-up of the loop.
struct JSONRPCSession::Request {
    std::optional<OrderedJson> answer;
    // For a request whose answer is read where it lies, without the full
    // decoder: what reads it, and what it read.
    JSONRPCSession::AnswerReader reader = nullptr;
    QString text;
    std::exception_ptr error;
    // Lets the exchange of a request sent through the event loop end once
    // the answer is in, or the wait is over.
    std::optional<std::stop_source> exchange;
    std::coroutine_handle<> waiter;
    std::chrono::steady_clock::time_point due; // when it times out
    bool settled = false;
    bool timedOut = false;

    // Made as a fresh one, for the next request. What a settled request of
    // the common kind holds is already empty (its text was taken), so the
    // rest is out of the way of the few stores a call makes.
    void reuse()
    {
        if (answer) [[unlikely]]
            answer.reset();
        if (!text.isNull()) [[unlikely]]
            text = QString();
        if (error) [[unlikely]]
            error = nullptr;
        if (exchange) [[unlikely]]
            exchange.reset();
        reader = nullptr;
        waiter = {};
        due = {};
        settled = false;
        timedOut = false;
    }

    void settle()
    {
        settled = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }

    struct Awaiter {
        Request &pending;
        bool await_ready() const { return pending.settled; }
        void await_suspend(std::coroutine_handle<> handle) { pending.waiter = handle; }
        void await_resume() const {}
    };
    Awaiter operator co_await() { return Awaiter{*this}; }
};


struct JSONRPCSession::Core : std::enable_shared_from_this<JSONRPCSession::Core> {
    // The requests waiting for their answers, by id. Nearly always one waits at a
    // time (a call is answered before the next one goes out): it has a slot of
    // its own, and only the requests that wait beside it go in a table.
    class PendingRequests {
    public:
        using Entry = std::shared_ptr<Request>;

        bool empty() const { return !m_first && m_others.empty(); }

        void add(qint64 id, Entry request)
        {
            if (!m_first) {
                m_firstId = id;
                m_first = std::move(request);
            } else {
                m_others.emplace(id, std::move(request));
            }
        }

        // The request waiting with id; null when none.
        Request *find(qint64 id) const
        {
            if (m_first && m_firstId == id)
                return m_first.get();
            if (m_others.empty())
                return nullptr;
            const auto found = m_others.find(id);
            return found == m_others.end() ? nullptr : found->second.get();
        }

        // Takes the request waiting with id out; null when none.
        Entry take(qint64 id)
        {
            if (m_first && m_firstId == id)
                return std::move(m_first);
            if (m_others.empty())
                return nullptr;
            const auto found = m_others.find(id);
            if (found == m_others.end())
                return nullptr;
            Entry request = std::move(found->second);
            m_others.erase(found);
            return request;
        }

        // Takes out every waiting request that matches.
        template<typename Matches>
        std::vector<Entry> takeIf(Matches matches)
        {
            std::vector<Entry> taken;
            if (m_first && matches(*m_first))
                taken.push_back(std::move(m_first));
            for (auto it = m_others.begin(); it != m_others.end();) {
                if (matches(*it->second)) {
                    taken.push_back(std::move(it->second));
                    it = m_others.erase(it);
                } else {
                    ++it;
                }
            }
            return taken;
        }

        std::vector<Entry> takeAll()
        {
            return takeIf([](const Request &) { return true; });
        }

        template<typename Visit>
        void forEach(Visit visit) const
        {
            if (m_first)
                visit(*m_first);
            for (const auto &[id, request] : m_others)
                visit(*request);
        }

    private:
        qint64 m_firstId = 0;
        Entry m_first;
        std::unordered_map<qint64, Entry> m_others;
    };

    std::shared_ptr<MCPTransport> transport;
    PendingRequests pending;
    qint64 nextId = 1;
    std::exception_ptr closedReason;
    QString protocolVersion;
    // One timer for every waiting request, armed for the earliest time-out
    // and left running when a request is answered first: a request costs a
    // look at the clock, not a timer of its own.
    QTimer sweeper;
    bool sweeperArmed = false;
    std::chrono::steady_clock::time_point sweeperDue;
    // The last method's name as a JSON string: a session sends the same few.
    QString quotedMethodOf;
    QByteArray quotedMethod;
    // The text of the last request sent at once, whose buffer the next one
    // is made in (up to a size: a large one is let go once it is sent).
    QByteArray sendBuffer;
    // The last answered request, made again into the next one's: a call need
    // not allocate it.
    std::shared_ptr<Request> spareRequest;

    Core()
    {
        sweeper.setSingleShot(true);
        QObject::connect(&sweeper, &QTimer::timeout, [this] { sweep(); });
    }

    void watch(const Request &request)
    {
        if (!sweeperArmed || request.due < sweeperDue)
            armSweeper(request.due);
    }

    void armSweeper(std::chrono::steady_clock::time_point due)
    {
        sweeperDue = due;
        sweeperArmed = true;
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - std::chrono::steady_clock::now());
        sweeper.start(std::max(wait, std::chrono::milliseconds(0)));
    }

    // Times out the requests whose time has come.
    void sweep()
    {
        const auto self = shared_from_this(); // a resumed request may let go of the session
        sweeperArmed = false;
        const auto now = std::chrono::steady_clock::now();
        const std::vector<std::shared_ptr<Request>> expired =
            pending.takeIf([now](const Request &request) { return request.due <= now; });
        std::optional<std::chrono::steady_clock::time_point> next;
        pending.forEach([&next](const Request &request) { next = next ? std::min(*next, request.due) : request.due; });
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
        for (const auto &request : pending.takeAll()) {
            request->error = closedReason;
            request->settle();
        }
    }

    // Fails the waiting requests (all of them, or the one with id) without closing the session.
    void failWaiting(std::exception_ptr error, std::optional<qint64> id = std::nullopt)
    {
        std::vector<std::shared_ptr<Request>> failing;
        if (!id)
            failing = pending.takeAll();
        else if (auto request = pending.take(*id))
            failing.push_back(std::move(request));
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

    // Runs from the transport's onMessage. A resumed request may let go of
    // the session: whatever resumes one holds the core meanwhile, and once a
    // request is settled nothing of it is touched.
    void dispatch(const QByteArray &bytes)
    {
        if (!pending.empty()) {
            // The answer to a request that reads it itself goes to it as it came.
            std::optional<qint64> id = trailingAnswerId(bytes);
            if (!id) {
                const FrameOutline outline = outlineOf(bytes);
                if (!outline.hasMethod)
                    id = outline.id;
            }
            if (id) {
                if (const Request *waiting = pending.find(*id); waiting && waiting->reader) {
                    const std::shared_ptr<Request> request = pending.take(*id);
                    readAnswer(*request, bytes);
                    if (request->waiter) {
                        const auto self = shared_from_this();
                        request->settle();
                    } else {
                        request->settle(); // read on the spot: nobody waits yet
                    }
                    return;
                }
            }
        }
        const auto self = shared_from_this(); // the messages of a batch may resume one request each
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

    static void readAnswer(Request &request, QByteArrayView bytes)
    {
        try {
            request.text = request.reader(bytes);
        } catch (...) {
            request.error = std::current_exception();
        }
    }

    void takeAnswer(qint64 id, OrderedJson &&message)
    {
        const std::shared_ptr<Request> request = pending.take(id);
        if (!request)
            return; // the answer to a request that was abandoned
        if (request->reader)
            readAnswer(*request, json::dump(message)); // an answer that came in a batch
        else
            request->answer = std::move(message);
        request->settle();
    }

    // Sends one request's message beside the wait for its answer, and fails
    // the request when the message cannot be delivered (or its exchange ended
    // without the answer), unless the answer came first. A send that goes on
    // after the answer (an event stream the server keeps open) keeps nobody
    // waiting.
    static QCoro::Task<> sendRequest(std::shared_ptr<Core> core, std::shared_ptr<Request> request, qint64 id,
                                     QByteArray message, std::stop_token done)
    {
        try {
            QCoro::Task<> sending = core->transport->send(std::move(message), true, std::move(done));
            co_await sending;
        } catch (...) {
            if (!request->settled) {
                core->pending.take(id);
                request->error = std::current_exception();
                request->settle();
            }
        }
    }

    // Sends a request and returns its id and what to wait on for its answer.
    std::pair<qint64, std::shared_ptr<Request>> start(const QString &method, std::initializer_list<QByteArrayView> params,
                                                      std::chrono::milliseconds timeout, AnswerReader reader);
    // After the wait: ends the exchange and throws what ended the wait when it
    // was no answer (a time-out, which the server is told, or a failure).
    void finish(Request &request, qint64 id, const QString &method);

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
    // The session outlives both: its destructor takes them away first.
    Core *const core = m_core.get();
    m_core->transport->onMessage = [core](const QByteArray &message) { core->dispatch(message); };
    m_core->transport->onClosed = [core](std::exception_ptr reason) { core->fail(reason); };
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

std::pair<qint64, std::shared_ptr<JSONRPCSession::Request>>
JSONRPCSession::Core::start(const QString &method, std::initializer_list<QByteArrayView> params,
                            std::chrono::milliseconds timeout, AnswerReader reader)
{
    if (closedReason)
        std::rethrow_exception(closedReason);
    const qint64 id = nextId++;
    // (A session's methods are mostly literals, whose text is where it was the last time.)
    if ((method.constData() != quotedMethodOf.constData() || method.size() != quotedMethodOf.size())
        && method != quotedMethodOf) {
        quotedMethod = json::quoted(method);
        quotedMethodOf = method;
    }
    envelopeInto(sendBuffer, id, quotedMethod, params, transport->messageEnd());
    std::shared_ptr<Request> request;
    if (spareRequest && spareRequest.use_count() == 1) {
        request = std::move(spareRequest);
        request->reuse();
    } else {
        request = std::make_shared<Request>();
    }
    request->reader = reader;
    request->due = std::chrono::steady_clock::now() + timeout;
    pending.add(id, request);
    watch(*request);
    // A transport that writes at once (and may read the answer right then)
    // needs no exchange of its own. What the answer sets off may let go of
    // the session: nothing of it is touched once the message is sent.
    try {
        if (transport->sendAtOnce(sendBuffer, true))
            return {id, request};
    } catch (...) {
        if (!request->settled) {
            pending.take(id);
            request->error = std::current_exception();
            request->settle();
        }
        return {id, request};
    }
    request->exchange.emplace();
    sendRequest(shared_from_this(), request, id, std::exchange(sendBuffer, QByteArray()), request->exchange->get_token());
    return {id, request};
}

void JSONRPCSession::Core::finish(Request &request, qint64 id, const QString &method)
{
    if (sendBuffer.capacity() > 64 * 1024)
        sendBuffer = QByteArray(); // a large message's buffer is not kept for the next one
    if (request.exchange)
        request.exchange->request_stop();
    if (request.timedOut) {
        if (!closedReason) {
            OrderedJson cancelled{{"jsonrpc", "2.0"},
                                  {"method", "notifications/cancelled"},
                                  {"params", {{"requestId", id}, {"reason", "timed out"}}}};
            sendDetached(transport, json::dump(cancelled));
        }
        throw MCPError::requestTimedOut(method);
    }
    if (request.error)
        std::rethrow_exception(request.error);
}

QCoro::Task<OrderedJson> JSONRPCSession::request(QString method, QByteArray params, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Core> core = m_core;
    const auto [id, request] = params.isEmpty() ? core->start(method, {}, timeout, nullptr)
                                                : core->start(method, {params}, timeout, nullptr);
    co_await *request;
    core->finish(*request, id, method);
    if (!request->answer)
        throw MCPError::noResult();
    co_return mcpAnswerResult(std::move(*request->answer));
}

JSONRPCSession::AnswerWait JSONRPCSession::requestAnswer(QString method, std::initializer_list<QByteArrayView> params,
                                                         std::chrono::milliseconds timeout, AnswerReader reader)
{
    auto [id, request] = m_core->start(method, params, timeout, reader);
    return AnswerWait(m_core, std::move(request), id, std::move(method));
}

JSONRPCSession::AnswerWait::AnswerWait(std::shared_ptr<Core> core, std::shared_ptr<Request> request, qint64 id,
                                       QString method)
    : m_core(std::move(core)), m_request(std::move(request)), m_id(id), m_method(std::move(method))
{
}

bool JSONRPCSession::AnswerWait::await_ready() const
{
    return m_request->settled;
}

void JSONRPCSession::AnswerWait::await_suspend(std::coroutine_handle<> waiter)
{
    m_request->waiter = waiter;
}

QString JSONRPCSession::AnswerWait::await_resume()
{
    m_core->finish(*m_request, m_id, m_method);
    QString text = std::move(m_request->text);
    m_core->spareRequest = std::move(m_request);
    return text;
}

QCoro::Task<> JSONRPCSession::notify(QString method, OrderedJson params, std::chrono::milliseconds timeout)
{
    const std::shared_ptr<Core> core = m_core;
    if (core->closedReason)
        std::rethrow_exception(core->closedReason);
    QCoro::Task<bool> sending = deliverWithin(core->transport,
                                              notification(method, params.is_null() ? QByteArray() : json::dump(params)),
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
