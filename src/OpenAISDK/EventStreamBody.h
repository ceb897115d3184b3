#pragma once

// Reading a streamed answer body as lines of server-sent events, with the
// rules every event stream of the system shares (Foundation/EventStreamReader.h):
// a 200 answer that is not an event stream is refused, lines arrive as
// well-formed UTF-8 (malformed bytes replaced), only data lines count as
// progress against the idle timeout. The errors are the shared
// EventStreamError (Foundation/EventStreamError.h).

#include "Foundation/EventStreamError.h"
#include "Foundation/EventStreamReader.h"
#include "Foundation/HttpClient.h"

#include <QByteArrayView>

#include <chrono>
#include <functional>
#include <stop_token>

namespace velmora {

// Throws EventStreamError(NotAnEventStream) when the head names a content
// type other than text/event-stream. A head without one passes: many servers
// stream without saying so.
void requireEventStream(const HttpResponseHead &head);

// What a line was to its reader.
enum class LineOutcome {
    skipped, // no data: a comment, a blank line, an unknown field
    data,    // carried data: progress against the idle timeout
    last,    // the stream's end marker: nothing after it is read
};

// Reads the body line by line through the shared event-stream reader until
// its end or until onLine answers last. Throws what readEventStream throws.
QCoro::Task<> readLines(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop,
                        std::function<LineOutcome(QByteArrayView line)> onLine);

} // namespace velmora
