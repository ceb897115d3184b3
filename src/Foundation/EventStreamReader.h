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

#include "Foundation/EventStreamError.h"
#include "Foundation/HttpClient.h"

#include <QByteArray>
#include <QByteArrayView>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// Whether the head announces an event stream: text/event-stream (any case,
// with or without parameters), or no Content-Type at all.
bool isEventStream(const HttpResponseHead &head);

// Reads the body of an accepted event stream to its end. onLine gets every
// line (without its break, well-formed UTF-8, valid during the call) and
// returns whether it carried data. Throws the transport's error, Cancelled
// when stop is triggered, EventStreamError(Idle) when idleTimeout passes
// without a data line, and whatever onLine throws. The transfer is aborted
// when the read ends early for any reason.
QCoro::Task<> readEventStream(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop,
                              std::function<bool(QByteArrayView line)> onLine);

} // namespace velmora
