#include "LLMClients/StreamAdapters.h"

#include "LLMClients/StreamEventReducer.h"

namespace velmora {

namespace {

constexpr std::size_t unreadLimit = 256;

// Reads upstream to its end and yields map(element) for each one. A consumer
// that went away stops the task at its next wait; the element it was waiting
// for is not applied.
template<typename In, typename Out, typename Map>
QCoro::Task<> relay(EventChannel<In> upstream, ChannelProducer<Out> out, Map map)
{
    const std::stop_token stop = out.stopToken();
    try {
        while (true) {
            std::optional<In> element = co_await upstream.next(stop);
            if (!element) {
                out.finish();
                co_return;
            }
            if (stop.stop_requested()) {
                upstream.cancel();
                out.fail(Cancelled{});
                co_return;
            }
            out.yield(map(std::move(*element)));
            // A consumer that falls behind holds the relay back, and so the
            // producer before it, instead of snapshots piling up here.
            co_await out.waitForRoom(unreadLimit);
        }
    } catch (...) {
        out.fail(std::current_exception());
    }
}

} // namespace

EventChannel<StreamEvent> streamEvents(EventChannel<StreamingEventType> upstream, QString model)
{
    auto [channel, producer] = EventChannel<StreamEvent>::create();
    auto reduce = [reducer = StreamEventReducer(std::move(model))](StreamingEventType event) mutable {
        StreamChunk chunk = reducer.reduce(event);
        return StreamEvent{std::move(chunk), std::move(event)};
    };
    relay<StreamingEventType, StreamEvent>(std::move(upstream), std::move(producer), std::move(reduce));
    return std::move(channel);
}

EventChannel<StreamChunk> chunkStream(EventChannel<StreamEvent> upstream)
{
    auto [channel, producer] = EventChannel<StreamChunk>::create();
    relay<StreamEvent, StreamChunk>(std::move(upstream), std::move(producer),
                                    [](StreamEvent element) { return std::move(element.result); });
    return std::move(channel);
}

} // namespace velmora
