/*
 * Supplies the default behaviour of a chat backend and the two ways a composed backend turns raw
 * reply events into StreamEvents. The overloads taking model, messages and temperature build one
 * request and forward it to the overload taking a request, so a subclass's override serves both.
 * On the channel road, ComposedLLMClient awaits its raw events and wraps them with streamEvents().
 * On the blocking road, readHere() folds the same events inside a callback, and false travels back
 * unchanged to tell the caller to use stream() instead.
 */
#include "LLMClients/LLMClient.h"

#include "Foundation/Error.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/StreamAdapters.h"
#include "LLMClients/StreamEventReducer.h"
#include "Threading/Cancellation.h"

namespace velmora {

namespace {

ChatCompletionsRequest replyRequest(QString model, QList<ChatMessage> messages, double temperature)
{
    // stream stays false: each backend sets the wire flag of its own request.
    ChatCompletionsRequest request(std::move(model), std::move(messages), false, temperature);
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    return request;
}

} // namespace

std::shared_ptr<Logger> LLMClient::logger() const { return llmClientsLogger(); }
void LLMClient::setLogger(std::shared_ptr<Logger> logger) { setLLMClientsLogger(std::move(logger)); }
void LLMClient::modifyLogger(const std::function<void(Logger &)> &change) { modifyLLMClientsLogger(change); }

QCoro::Task<QStringList> LLMClient::fetchModels() { co_return QStringList(); }

QCoro::Task<EventChannel<StreamEvent>> LLMClient::stream(QString model, QList<ChatMessage> messages,
                                                         double temperature)
{
    return stream(replyRequest(std::move(model), std::move(messages), temperature));
}

bool LLMClient::readHere(ChatCompletionsRequest, const EventSink *, const TextSink *)
{
    return false;
}

bool LLMClient::streamHere(QString model, QList<ChatMessage> messages, double temperature, const EventSink &onEvent)
{
    return streamHere(replyRequest(std::move(model), std::move(messages), temperature), onEvent);
}

bool LLMClient::streamTextHere(QString model, QList<ChatMessage> messages, double temperature, const TextSink &onText)
{
    return streamTextHere(replyRequest(std::move(model), std::move(messages), temperature), onText);
}

QCoro::Task<LLMClient::TestResult> LLMClient::test(QString model, std::stop_token stop)
{
    ChatCompletionsRequest request(std::move(model), {ChatMessage::user(QStringLiteral("hello"))}, false, 1.0);
    request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
    // The token goes two ways: inside the request for the backend, and to readToEnd() for each
    // wait on the channel.
    request.stopToken = stop;
    // Everything that needs this client happens before the first suspension.
    return readToEnd(stream(std::move(request)), std::move(stop));
}

// Static and handed the pending reply, so the coroutine holds no pointer to the client while
// suspended.
QCoro::Task<LLMClient::TestResult> LLMClient::readToEnd(QCoro::Task<EventChannel<StreamEvent>> pending,
                                                        std::stop_token stop)
{
    TestResult result{true, QString()};
    try {
        // Awaited inside the try, so a reply that never started and one that broke midway both
        // become a failed result.
        auto events = co_await std::move(pending);
        while (co_await events.next(stop)) {
        }
    } catch (...) {
        // Tested before the error is read: once stop is requested, whatever was thrown surfaces as
        // Cancelled.
        if (stop.stop_requested())
            throw Cancelled{};
        result = {false, errorMessage(std::current_exception())};
    }
    co_return result;
}

QCoro::Task<EventChannel<StreamEvent>> ComposedLLMClient::stream(ChatCompletionsRequest request)
{
    // Copied first, because the request is moved away on the next line.
    QString model = request.model;
    auto upstream = co_await streamingEvents(std::move(request));
    co_return streamEvents(std::move(upstream), std::move(model));
}

} // namespace velmora

namespace velmora {

bool ComposedLLMClient::streamingEventsHere(ChatCompletionsRequest, const RawEventSink &)
{
    return false;
}

bool ComposedLLMClient::readHere(ChatCompletionsRequest request, const EventSink *onEvent, const TextSink *onText)
{
    if (onText) {
        // The reducer's running text (StreamChunk::completed) alone: every
        // text delta, whatever part it names, trimmed at both ends.
        TextBuilder text;
        return streamingEventsHere(std::move(request), [&text, onText](StreamingEventType &&event) {
            if (const auto *delta = event.as<StreamingEventType::TextDelta>()) {
                // The builder keeps the untrimmed text, so inner spaces survive: deltas " Hi" and
                // " there " give "Hi", then "Hi there".
                text.append(delta->delta);
                (*onText)(text.trimmed());
            }
        });
    }
    // The reducer lives on this stack frame and is captured by reference, so an override must not
    // call the sink after returning.
    StreamEventReducer reducer(request.model);
    return streamingEventsHere(std::move(request), [&reducer, onEvent](StreamingEventType &&event) {
        // Reduce before the event is moved into the StreamEvent.
        StreamChunk chunk = reducer.reduce(event);
        (*onEvent)(StreamEvent{std::move(chunk), std::move(event)});
    });
}

} // namespace velmora
