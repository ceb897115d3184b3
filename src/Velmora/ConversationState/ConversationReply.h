#pragma once

// Private to the conversation state: the values of one reply as it is sent,
// streamed and closed, and the wait that a stop cuts short.

#include "LLMClients/ChatCompletionsRequest.h"
#include "LLMClients/LLMClient.h"
#include "Threading/Cancellation.h"
#include "Threading/EventChannel.h"
#include "Velmora/Analytics/AnalyticsEvent.h"
#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/ConversationState/StreamingReplyWriter.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "ToolProviders/ToolProviderProtocol.h"

#include <QHash>
#include <QPointer>

#include <QCoro/QCoroTask>

#include <stop_token>

namespace velmora {

struct ConversationState::Reply {
    std::shared_ptr<LLMClient> client;
    ProviderCategory category = ProviderCategory::other;
    QString model;
    QList<ChatMessage> history;
    ChatCompletionsRequest request;
    QPointer<ManagedObjectContext> context;
    std::shared_ptr<StoredConversation> conversation;
    // The assistant row of the reply.
    std::shared_ptr<StoredMessage> row;
    // Which provider offered each tool of the request.
    QHash<QString, std::shared_ptr<ToolProviderProtocol>> toolProviders;
    std::unique_ptr<StreamingReplyWriter> writer;
    // While the reply runs: closes it as stopped when the application quits.
    std::unique_ptr<QObject> quitWatch;
    bool closed = false;

    // After a failure or a stop: the row stops loading; a row without text is
    // deleted, one with text is kept and saved with its stop reason
    // (stoppedReason() for a stop, failedReason() for a failure, unless the
    // model gave one) and without tool calls, which are not run for a reply
    // cut short. Once per reply.
    void closeAfterFailure(const std::exception_ptr &failure);
    // The application quits while the reply runs: it is closed as stopped now,
    // since nothing runs after the event loop.
    void closeOnQuit(const std::shared_ptr<Reply> &self);
};

namespace detail {
template<typename T>
QCoro::Task<> forwardResult(QCoro::Task<T> task, ChannelProducer<T> producer)
{
    try {
        T value = co_await task;
        producer.yield(std::move(value));
        producer.finish();
    } catch (...) {
        producer.fail(std::current_exception());
    }
}
} // namespace detail

// The result of task, or Cancelled as soon as token is triggered. A result
// that arrives after the stop is dropped (a stream dropped this way stops the
// transfer behind it).
template<typename T>
QCoro::Task<T> awaitUnlessStopped(QCoro::Task<T> task, std::stop_token token)
{
    auto [channel, producer] = EventChannel<T>::create();
    detail::forwardResult(std::move(task), std::move(producer));
    std::optional<T> value = co_await channel.next(token);
    if (!value)
        throw Cancelled{};
    co_return std::move(*value);
}

} // namespace velmora
