#pragma once

// The loop behind one accepted streamed reply, whatever protocol its events
// speak (chat-completions chunks, Claude Messages events, Gemini replies): it
// alone reads the body, hands every line to the protocol's decoder, and passes
// the reply's events on. What it adds to the event-stream rules of
// EventStreamReader.h, for every protocol alike:
//
//  - Pacing: while the reply's consumer leaves too many events unread, the
//    body is not read further; memory follows the reply's text, not how far
//    ahead the server is.
//  - Size: the text, reasoning, signatures and tool arguments of one reply
//    together have a cap (ReplySink); past it the reply ends with
//    EventStreamError(TooLarge).
//  - Stop: when the consumer goes away its stop token ends the wait for more
//    bytes, and leaving drops the body, which aborts the transfer.

#include "Foundation/EventStreamReader.h"
#include "Foundation/HttpClient.h"
#include "LLMClients/ReplyLineDecoder.h"
#include "Threading/EventChannel.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace velmora {

namespace detail {

// Events the reply's consumer may leave unread before the loop stops reading
// the body.
inline constexpr std::size_t unreadReplyEventLimit = 256;

template<typename Decoder>
QCoro::Task<> readDecodedReply(HttpResponse response, std::chrono::milliseconds idleTimeout,
                        ChannelProducer<StreamingEventType> out)
{
    try {
        Decoder decoder([&out](StreamingEventType &&event) { out.yield(std::move(event)); });
        const auto onLine = [&decoder](QByteArrayView line) { return decoder.consumeLine(line); };
        EventStreamReader reader(std::move(response), idleTimeout, out.stopToken());
        while (true) {
            co_await out.waitForRoom(unreadReplyEventLimit);
            std::optional<QByteArray> piece = co_await reader.next();
            if (!piece)
                break;
            reader.feed(*piece, onLine);
        }
        reader.finish(onLine);
        decoder.finish();
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace detail

// The events of an accepted streamed response, read by a task of their own
// with a Decoder (see ReplyLineDecoder.h) made over the loop's sink. The body's
// failures (transport, idle timeout, the decoder's own) end the events with
// that error after the events before it.
template<typename Decoder>
EventChannel<StreamingEventType> decodedReply(HttpResponse response, std::chrono::milliseconds idleTimeout)
{
    auto [channel, producer] = EventChannel<StreamingEventType>::create();
    detail::readDecodedReply<Decoder>(std::move(response), idleTimeout, std::move(producer));
    return std::move(channel);
}

// The same on the calling thread over a DirectHttpExchange: every event goes
// to sink as soon as it is decoded (the consumer takes it at once, so there is
// nothing to pace). The body's failures are thrown after the events before them.
template<typename Decoder>
void readDecodedReplyHere(DirectHttpExchange &exchange, std::chrono::milliseconds idleTimeout, ReplySink::Sink sink)
{
    Decoder decoder(std::move(sink));
    readEventStreamHere(exchange, idleTimeout, [&decoder](QByteArrayView line) { return decoder.consumeLine(line); });
    decoder.finish();
}

} // namespace velmora
