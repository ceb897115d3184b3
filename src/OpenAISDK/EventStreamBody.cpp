/*
 * Adds a content-type check and an early stop to the shared event-stream reader. The reader's line
 * callback can only report progress, so the end marker leaves it as an exception that is swallowed
 * here, while other exceptions pass through.
 */
#include "OpenAISDK/EventStreamBody.h"

namespace velmora {

void requireEventStream(const HttpResponseHead &head)
{
    if (!isEventStream(head))
        throw EventStreamError::notAnEventStream(head.headers.value("Content-Type"));
}

namespace {

// Thrown out of the reader to stop at an end marker.
struct EndMarker {};

} // namespace

QCoro::Task<> readLines(HttpResponse response, std::chrono::milliseconds idleTimeout, std::stop_token stop,
                        std::function<LineOutcome(QByteArrayView line)> onLine)
{
    try {
        // Capturing onLine by reference works because it lives in this coroutine's frame, which
        // lasts until the awaited reading is over.
        QCoro::Task<> reading = readEventStream(std::move(response), idleTimeout, std::move(stop),
                                                [&onLine](QByteArrayView line) {
                                                    const LineOutcome outcome = onLine(line);
                                                    if (outcome == LineOutcome::last)
                                                        throw EndMarker{};
                                                    return outcome == LineOutcome::data;
                                                });
        co_await reading;
    } catch (const EndMarker &) {
    }
}

} // namespace velmora
