#pragma once

// A Qt signal as a stream: every emission becomes one value of the channel
// (the signal's single argument, or std::monostate for a signal without one),
// the sender's destruction ends the stream, and ending the stream (finished,
// cancelled or dropped) disconnects the signal and then runs onTermination once.
// Values are taken on the sender's thread and read on the consumer's.

#include "Threading/EventChannel.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <variant>

namespace velmora {

namespace detail {
template<typename... Args>
struct SignalValue {
    using type = std::monostate;
};
template<typename Arg>
struct SignalValue<Arg> {
    using type = std::decay_t<Arg>;
};
} // namespace detail

template<typename Sender, typename Owner, typename... Args>
    requires std::is_base_of_v<Owner, Sender>
auto signalStream(Sender *sender, void (Owner::*signal)(Args...), BufferPolicy policy = {},
                  std::function<void()> onTermination = {})
{
    using Value = typename detail::SignalValue<Args...>::type;
    auto [channel, producer] = EventChannel<Value>::create(policy);
    auto connections = std::make_shared<QList<QMetaObject::Connection>>();
    connections->append(QObject::connect(sender, signal, sender, [producer](const Args &...args) {
        if constexpr (sizeof...(Args) == 0)
            producer.yield(std::monostate{});
        else
            producer.yield(Value(args...));
    }, Qt::DirectConnection));
    connections->append(QObject::connect(sender, &QObject::destroyed, [producer] { producer.finish(); }));
    producer.setOnTermination([connections, onTermination = std::move(onTermination)](ChannelTermination) {
        for (const auto &c : *connections)
            QObject::disconnect(c);
        if (onTermination)
            onTermination();
    });
    return std::move(channel);
}

} // namespace velmora
