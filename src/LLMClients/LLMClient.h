#pragma once

// The interface every chat model backend implements, whatever protocol it
// speaks. Callers hold a client by reference to this interface and never look
// at the concrete class.
//
// A backend supplies name(), supportsModel() and stream(request); most derive
// from ComposedLLMClient instead and supply only streamingEvents(request), the
// raw events of one reply. test() and fetchModels() have defaults.
//
// stream(request) can fail at two points: at the call (the awaited task
// throws; no reply was started) and while the stream is read (the channel's
// next() rethrows the error after the elements before it). Dropping the
// channel stops the reply.

#include "Foundation/Logger.h"
#include "LLMClients/ChatCompletionsRequest.h"
#include "LLMClients/StreamEvent.h"
#include "LLMClients/StreamingEventType.h"
#include "Threading/EventChannel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <stop_token>

namespace velmora {

class LLMClient {
public:
    struct TestResult {
        bool success = false;
        QString message;
        friend bool operator==(const TestResult &, const TestResult &) = default;
    };

    virtual ~LLMClient() = default;

    // The provider label.
    virtual QString name() const = 0;
    // The same as name() for every backend but the local models.
    virtual QString id() const { return name(); }

    // The module's shared logger (see ModuleLogger.h): a replacement through any
    // client is seen by all of them.
    std::shared_ptr<Logger> logger() const;
    void setLogger(std::shared_ptr<Logger> logger);
    void modifyLogger(const std::function<void(Logger &)> &change);

    virtual bool supportsModel(const QString &model) const = 0;

    // A connection check with one model: sends the single user message "hello"
    // at temperature 1.0 through this client's own stream(request) and reads
    // the reply to its end. (true, "") when the stream ends normally, else
    // (false, the error's readable message). No timeout of its own. The only
    // exception is Cancelled, once stop was triggered: the request then ends
    // at once, whether it still waits for the server or already streams.
    virtual QCoro::Task<TestResult> test(QString model, std::stop_token stop = {});

    virtual QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) = 0;

    // The model ids the provider offers. By default none, at once, sending nothing.
    virtual QCoro::Task<QStringList> fetchModels();
    // Whether fetchModels() asks the provider, rather than answering none by default.
    virtual bool listsModels() const { return false; }

    // A non-streamed request (the backend decides how it talks to its
    // provider) for model, messages and temperature, asking for usage.
    QCoro::Task<EventChannel<StreamEvent>> stream(QString model, QList<ChatMessage> messages, double temperature);

    // For a thread that waits for nothing else while one reply streams in (the
    // command line's chat): the same reply as stream(request), read by the
    // calling thread itself, which blocks, and each event handed to onEvent as
    // soon as it is decoded, without an event loop in between. Returns false,
    // having sent nothing, when this backend has no such road for the request
    // (the caller then takes stream()); throws what stream() or its channel
    // would. A backend that overrides stream() or streamingEvents() keeps the
    // default unless its override has the same road.
    using EventSink = std::function<void(StreamEvent &&)>;
    bool streamHere(ChatCompletionsRequest request, const EventSink &onEvent)
    {
        return readHere(std::move(request), &onEvent, nullptr);
    }
    // The request stream(model, messages, temperature) sends, on that road.
    bool streamHere(QString model, QList<ChatMessage> messages, double temperature, const EventSink &onEvent);

    // streamHere() for a caller that shows only the reply's text as it grows
    // (the command line's chat): onText gets the reply's text so far, what
    // StreamChunk::completed holds, after each event that may add to it, and
    // nothing else of the reply is folded into snapshots. The same road and
    // the same failures; false, having sent nothing, where streamHere() is.
    using TextSink = std::function<void(const SharedText &)>;
    bool streamTextHere(ChatCompletionsRequest request, const TextSink &onText)
    {
        return readHere(std::move(request), nullptr, &onText);
    }
    bool streamTextHere(QString model, QList<ChatMessage> messages, double temperature, const TextSink &onText);

protected:
    // The road of streamHere() (onEvent) and streamTextHere() (onText): one
    // of the two sinks is given. By default there is none.
    virtual bool readHere(ChatCompletionsRequest request, const EventSink *onEvent, const TextSink *onText);

    // The answer of a connection check that sent this reply: (true, "") when
    // it ends normally, else (false, the error's readable message); Cancelled
    // once stop is requested.
    static QCoro::Task<TestResult> readToEnd(QCoro::Task<EventChannel<StreamEvent>> reply, std::stop_token stop = {});
};

// A backend whose stream(request) is its own raw events passed through
// streamEvents() with the request's model.
class ComposedLLMClient : public LLMClient {
public:
    using LLMClient::stream;

    // The raw events of one reply; throws at the call when no reply was started.
    virtual QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) = 0;

    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override;

    // streamHere() of the raw events, folded as stream() folds them; by default none.
    using RawEventSink = std::function<void(StreamingEventType &&)>;
    virtual bool streamingEventsHere(ChatCompletionsRequest request, const RawEventSink &onEvent);

protected:
    bool readHere(ChatCompletionsRequest request, const EventSink *onEvent, const TextSink *onText) override;
};

} // namespace velmora
