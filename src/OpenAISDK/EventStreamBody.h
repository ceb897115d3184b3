#pragma once

// Reading a streamed answer body as lines of server-sent events, with the
// rules every streaming client of the SDK shares: the body is split by the
// shared line splitter, a 200 answer that is not an event stream is refused,
// and JSON payloads whose bytes are not valid UTF-8 are read with replacement
// characters instead of being dropped. The errors are the shared
// EventStreamError (Foundation/EventStreamError.h).

#include "Foundation/EventStreamError.h"
#include "Foundation/HttpClient.h"
#include "Foundation/JsonFwd.h"
#include "Foundation/LineSplitter.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <stop_token>

namespace velmora {

// Throws EventStreamError(NotAnEventStream) when the head names a content
// type other than text/event-stream. A head without one passes: many servers
// stream without saying so.
void requireEventStream(const HttpResponseHead &head);

// Parses one JSON document; bytes that are not valid UTF-8 become U+FFFD
// first, as event streams are decoded. Throws DecodingError for text that is
// not JSON.
Json parseEventJson(QByteArrayView utf8);
OrderedJson parseEventJsonOrdered(QByteArrayView utf8);

// Feeds every line of the body to onLine(QByteArrayView) until the body ends
// (the last line without a break included) or onLine returns false. Throws
// the transfer's error, or Cancelled when stop is triggered.
template<typename OnLine>
QCoro::Task<> forEachLine(HttpResponse &response, std::stop_token stop, OnLine onLine)
{
    LineSplitter lines;
    bool more = true;
    const auto consume = [&](QByteArrayView line) {
        if (more)
            more = onLine(line);
    };
    while (more) {
        std::optional<QByteArray> chunk = co_await response.body.next(stop);
        if (!chunk) {
            lines.finish(consume);
            co_return;
        }
        lines.feed(*chunk, consume);
    }
}

} // namespace velmora
