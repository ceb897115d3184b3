#pragma once

// Private to the native clients: the task that maps one reply's protocol
// events into normalized events with a Mapper (constructed over a sink; map()
// per event; finish() at the end, which may throw). A failure of either side
// ends the output with it; dropping the output stops reading the protocol
// stream, which stops its transfer.

#include "LLMClients/StreamingEventType.h"
#include "Threading/EventChannel.h"

#include <QCoro/QCoroTask>

namespace velmora {

template<typename Mapper, typename In>
QCoro::Task<> mapReply(EventChannel<In> upstream, ChannelProducer<StreamingEventType> out)
{
    try {
        Mapper mapper([&out](StreamingEventType &&event) { out.yield(std::move(event)); });
        const std::stop_token stop = out.stopToken();
        while (true) {
            std::optional<In> event = co_await upstream.next(stop);
            if (!event)
                break;
            mapper.map(*event);
        }
        mapper.finish();
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

// The normalized events of upstream, mapped by a task of their own.
template<typename Mapper, typename In>
EventChannel<StreamingEventType> mappedReply(EventChannel<In> upstream)
{
    auto [channel, producer] = EventChannel<StreamingEventType>::create();
    mapReply<Mapper>(std::move(upstream), std::move(producer));
    return std::move(channel);
}

} // namespace velmora
