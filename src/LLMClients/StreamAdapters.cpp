#include "LLMClients/StreamAdapters.h"

#include "LLMClients/StreamEventReducer.h"

namespace velmora {

namespace {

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
