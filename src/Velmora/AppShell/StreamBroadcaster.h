#pragma once

// Fans one stream out to any number of subscribers. Every subscriber gets its
// own channel that receives each element sent after it joined and the same end,
// normal or failed; one that joins after the end receives that end at once. A
// subscriber that drops or cancels its channel is released immediately rather
// than kept until the end.
//
// Safe to use from several threads: the state sits behind a mutex and no
// subscriber's channel is touched while it is held.

#include "Threading/EventChannel.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace velmora {

template<typename T>
class StreamBroadcaster : public std::enable_shared_from_this<StreamBroadcaster<T>> {
    struct Private {};

public:
    // How the broadcaster ended: finished when error is null, failed otherwise.
    struct Completion {
        std::exception_ptr error;
        bool isFailed() const { return bool(error); }
    };

    explicit StreamBroadcaster(Private) {}

    static std::shared_ptr<StreamBroadcaster> create() { return std::make_shared<StreamBroadcaster>(Private{}); }

    // A broadcaster that forwards source until it ends. The forwarding task
    // keeps the broadcaster alive while it runs.
    static std::shared_ptr<StreamBroadcaster> create(EventChannel<T> source)
    {
        auto broadcaster = create();
        startForwarding(broadcaster, std::move(source));
        return broadcaster;
    }

    EventChannel<T> subscribe(BufferPolicy policy = {})
    {
        auto [channel, producer] = EventChannel<T>::create(policy);
        std::optional<Completion> ended;
        std::uint64_t id = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_completion) {
                ended = m_completion;
            } else {
                id = ++m_nextId;
                m_subscribers.emplace_back(id, producer);
            }
        }
        if (ended) {
            end(producer, *ended);
            return std::move(channel);
        }
        std::weak_ptr<StreamBroadcaster> weak = this->weak_from_this();
        producer.setOnTermination([weak, id](ChannelTermination how) {
            if (how != ChannelTermination::Cancelled)
                return;
            if (auto self = weak.lock())
                self->release(id);
        });
        return std::move(channel);
    }

    // Hands value to every subscriber, in subscription order; ignored after the end.
    void send(const T &value)
    {
        std::vector<ChannelProducer<T>> targets;
        {
            std::lock_guard lock(m_mutex);
            if (m_completion)
                return;
            targets.reserve(m_subscribers.size());
            for (const auto &entry : m_subscribers)
                targets.push_back(entry.second);
        }
        for (const auto &producer : targets)
            producer.yield(value);
    }

    // Records the end (failed when error is set) and ends every subscriber;
    // only the first call counts.
    void finish(std::exception_ptr error = nullptr)
    {
        std::vector<std::pair<std::uint64_t, ChannelProducer<T>>> targets;
        Completion completion{error};
        {
            std::lock_guard lock(m_mutex);
            if (m_completion)
                return;
            m_completion = completion;
            targets.swap(m_subscribers);
        }
        for (const auto &entry : targets)
            end(entry.second, completion);
    }

    // Consumes source into the subscribers. Only the first call forwards; a
    // later one returns at once without reading its source.
    QCoro::Task<> forward(EventChannel<T> source)
    {
        auto self = this->shared_from_this();
        {
            std::lock_guard lock(m_mutex);
            if (m_isForwarding)
                co_return;
            m_isForwarding = true;
        }
        try {
            while (auto value = co_await source.next())
                send(*value);
            finish();
        } catch (...) {
            finish(std::current_exception());
        }
    }

    bool isForwarding() const
    {
        std::lock_guard lock(m_mutex);
        return m_isForwarding;
    }
    std::optional<Completion> completion() const
    {
        std::lock_guard lock(m_mutex);
        return m_completion;
    }
    std::size_t subscriberCount() const
    {
        std::lock_guard lock(m_mutex);
        return m_subscribers.size();
    }

private:
    static QCoro::Task<> startForwarding(std::weak_ptr<StreamBroadcaster> weak, EventChannel<T> source)
    {
        auto self = weak.lock();
        if (!self)
            co_return;
        QCoro::Task<> forwarding = self->forward(std::move(source));
        co_await forwarding;
    }

    static void end(const ChannelProducer<T> &producer, const Completion &completion)
    {
        if (completion.error)
            producer.fail(completion.error);
        else
            producer.finish();
    }

    void release(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        std::erase_if(m_subscribers, [id](const auto &entry) { return entry.first == id; });
    }

    mutable std::mutex m_mutex;
    std::vector<std::pair<std::uint64_t, ChannelProducer<T>>> m_subscribers;
    std::optional<Completion> m_completion;
    bool m_isForwarding = false;
    std::uint64_t m_nextId = 0;
};

} // namespace velmora
