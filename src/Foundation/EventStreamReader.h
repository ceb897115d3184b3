#pragma once

// The rules every streamed reply read as server-sent events shares, whatever
// its events mean (the chat-completions chunks, another vendor's events):
//
//  - Acceptance: a response whose Content-Type is given and is not
//    text/event-stream is no event stream (an HTML page at status 200 is an
//    error, never an empty reply).
//  - Lines: split at LF, CRLF and CR; each is made well-formed UTF-8 before the
//    decoder sees it (a malformed sequence becomes U+FFFD, as event streams are
//    decoded), so one bad byte never costs a chunk its text.
//  - Idle: only lines that carry data are progress. A server that sends
//    nothing but comments or blank lines (keep-alives) times out like one that
//    sends nothing at all.
//  - Size: a reply whose text outgrows its cap ends with an error instead of
//    growing memory without bound (ReplySizeLimit).
//  - End: a body that ends before the reply's own end (a finish reason, a
//    closing event) is a cut-off reply: the decoder keeps what came and fails
//    with EventStreamError::cutOff().

#include "Foundation/DirectHttpExchange.h"
#include "Foundation/EventStreamError.h"
#include "Foundation/HttpClient.h"
#include "Foundation/LineSplitter.h"
#include "Foundation/Utf8.h"
#include "Threading/Cancellation.h"

#include <QByteArray>
#include <QByteArrayView>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// Whether the head announces an event stream: text/event-stream (any case,
// with or without parameters), or no Content-Type at all.
bool isEventStream(const HttpResponseHead &head);

// The lines of an event stream's bytes, in pieces as they arrive: split at LF,
// CRLF and CR, each made well-formed UTF-8 before onLine sees it. feed() and
// finish() return whether a line carried data (onLine said so).
class EventStreamLines {
public:
    template<typename OnLine>
    bool feed(QByteArrayView piece, OnLine &&onLine)
    {
        bool data = false;
        m_lines.feed(piece, [&](QByteArrayView line) { data = take(line, onLine) || data; });
        return data;
    }

    // The last line, when the bytes did not end with a line break.
    template<typename OnLine>
    bool finish(OnLine &&onLine)
    {
        bool data = false;
        m_lines.finish([&](QByteArrayView line) { data = take(line, onLine) || data; });
        return data;
    }

private:
    template<typename OnLine>
    bool take(QByteArrayView line, OnLine &onLine)
    {
        if (!utf8::isValid(line)) {
            m_repaired = utf8::withReplacements(line);
            line = m_repaired;
        }
        return onLine(line);
    }

    LineSplitter m_lines;
    QByteArray m_repaired;
};

// Reads the body of an accepted event stream piece by piece, for a decoder
// that paces itself (waits for its own consumer between two pieces):
//
//     EventStreamReader reader(std::move(response), idleTimeout, stop);
//     while (std::optional<QByteArray> piece = co_await reader.next())
//         reader.feed(*piece, onLine);
//     reader.finish(onLine);
//
// onLine(QByteArrayView line) gets every line (without its break, well-formed
// UTF-8, valid during the call) and returns whether it carried data. next()
// throws the transport's error, Cancelled when stop is triggered, and
// EventStreamError(Idle) when the idle timeout passed without a data line
// while it waited for the server (time the decoder spends between two calls,
// waiting for its own consumer, is not the server being idle).
// Dropping the reader aborts the transfer if it is still running.
class EventStreamReader {
public:
    EventStreamReader(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop);
    ~EventStreamReader();
    EventStreamReader(const EventStreamReader &) = delete;
    EventStreamReader &operator=(const EventStreamReader &) = delete;

    auto next()
    {
        using Inner = decltype(std::declval<EventChannel<QByteArray> &>().next(std::stop_token()));
        struct Awaiter {
            Inner inner;
            EventStreamReader *reader;
            bool await_ready() { return inner.await_ready(); }
            bool await_suspend(std::coroutine_handle<> handle)
            {
                const bool suspended = inner.await_suspend(handle);
                reader->setWaiting(suspended);
                return suspended;
            }
            std::optional<QByteArray> await_resume()
            {
                reader->setWaiting(false);
                try {
                    return inner.await_resume();
                } catch (const Cancelled &) {
                    reader->throwIfIdle();
                    throw;
                }
            }
        };
        return Awaiter{m_response.body.next(idleToken()), this};
    }

    template<typename OnLine>
    void feed(QByteArrayView piece, OnLine &&onLine)
    {
        if (m_lines.feed(piece, onLine))
            progress();
    }

    // The last line, when the body did not end with a line break.
    template<typename OnLine>
    void finish(OnLine &&onLine)
    {
        m_lines.finish(onLine);
    }

private:
    class IdleWatch;

    std::stop_token idleToken() const;
    void progress();
    void setWaiting(bool waiting);
    void throwIfIdle() const;

    HttpResponse m_response;
    std::unique_ptr<IdleWatch> m_idle;
    EventStreamLines m_lines;
};

// The same loop on the calling thread over a DirectHttpExchange, for a
// consumer that takes every line as it comes (nothing to pace): the same
// lines, the same idle rule (only data lines are progress), the same errors.
template<typename OnLine>
[[gnu::hot]] void readEventStreamHere(DirectHttpExchange &exchange, std::chrono::milliseconds idleTimeout, OnLine &&onLine)
{
    EventStreamLines lines;
    exchange.setProgressTimeout(idleTimeout);
    while (const std::optional<QByteArrayView> piece = exchange.next()) {
        if (lines.feed(*piece, onLine))
            exchange.progress();
    }
    lines.finish(onLine);
}

// The whole loop for a decoder that needs no pacing: reads the body to its
// end, as EventStreamReader describes. The transfer is aborted when the read
// ends early for any reason.
QCoro::Task<> readEventStream(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop,
                              std::function<bool(QByteArrayView line)> onLine);

} // namespace velmora
