#pragma once

// The server-sent-event reader of a streamed Responses answer: named events
// ("event: " then "data: " lines, both with their blank) handed out whole,
// decoded by their name. It knows nothing of HTTP, so the client, the tests
// and the fuzzer share it.
//
//   "event: " line   hands out the pending event, then names the next one
//   "data: " line    appends to the event's data (a line feed between lines)
//   empty line       hands out the pending event and forgets its name
//   other lines      ignored (comments, "id:", "retry:", "data:" without blank)
//   end of body      hands out the pending event
//
// An event is handed out only when it has a name and some data.

#include "OpenAISDK/ResponseStreamEvent.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class ResponsesEventReader {
public:
    using Sink = std::function<void(ResponseStreamEvent &&)>;

    explicit ResponsesEventReader(Sink sink) : m_sink(std::move(sink)) {}

    // One line without its break. Throws DecodingError for an event whose
    // data does not read as its record; the reader must not be fed after that.
    void feedLine(QByteArrayView line);
    // The body ended.
    void finish();

private:
    void dispatch();

    Sink m_sink;
    std::optional<QString> m_name;
    QByteArray m_data;
};

} // namespace velmora
