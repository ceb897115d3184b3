/*
 * Sends one chat request and brings the answer back as events, by one of three roads. The
 * coroutine road returns an event channel, the direct road reads on the calling thread and hands
 * events to a sink, and the whole-reply road decodes one JSON body and replays it as a finished
 * channel. Both streamed roads build their request in streamingRequest() and sort answers alike: a
 * status other than 200 goes to the client's check, a 200 that is no event stream is searched for
 * an error object, and the rest goes to ChatCompletionsStreamParser.
 */
#include "LLMClients/ChatCompletions/OpenAICompatibleCompletion.h"

#include "Foundation/EventStreamReader.h"
#include "Foundation/Json.h"
#include "LLMClients/ChatCompletions/ChatCompletionsStreamParser.h"
#include "OpenAISDK/RefusedResponse.h"
#include "LLMClients/ChatCompletionsEncoder.h"
#include "LLMClients/ModuleLogger.h"
#include "LLMClients/ReplyStream.h"
#include "OpenAISDK/OpenAIError.h"

namespace velmora {

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::milliseconds chatIdleTimeout = 120s;
// A whole reply is one JSON document held in memory; more than this is no reply.
constexpr qsizetype wholeReplyLimit = 64 * 1024 * 1024;

HttpHeaders contentTypeJSON()
{
    HttpHeaders headers;
    headers.add("Content-Type", "application/json");
    return headers;
}

// Fails with the check's error, or with the bare status when the check lets
// the answer pass: only status 200 carries a reply.
QCoro::Task<> refuse(HttpResponse response, RefusedBodyForm form, OpenAICompatibleProtocol::ResponseCheck check)
{
    // Copied out first, because the response is moved into the body reader on the next line.
    const int status = response.head.status;
    const QByteArray body = co_await readRefusedBody(std::move(response), form);
    check(body, status);
    // Reached when a client's own check accepts, say, 201: the call still fails, with the bare
    // status 201.
    throw OpenAIError::httpError(status);
}

QCoro::Task<EventChannel<StreamingEventType>> sendStreamingCall(HttpRequest request,
                                                                OpenAICompatibleProtocol::ResponseCheck check)
{
    // Has to be read before the request is moved into send(); the body reader needs it later.
    const std::chrono::milliseconds idleTimeout = request.idleTimeout;
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    // refuse() has no normal return, so everything below this branch can rely on status 200.
    if (response.head.status != 200)
        co_await refuse(std::move(response), RefusedBodyForm::JoinedLines, check);
    if (!isEventStream(response.head)) {
        // An error object sent as plain JSON still speaks for itself.
        const std::optional<QByteArray> contentType = response.head.headers.value("Content-Type");
        const QByteArray body = co_await readRefusedBody(std::move(response), RefusedBodyForm::AsReceived);
        if (auto error = errorInReplyBody(body))
            throw *error;
        throw EventStreamError::notAnEventStream(contentType);
    }
    co_return decodedReply<ChatCompletionsStreamParser>(std::move(response), idleTimeout);
}

// sendStreamingCall() on the calling thread, every event to onEvent as it is decoded.
void sendStreamingCallHere(HttpRequest request, OpenAICompatibleProtocol::ResponseCheck check,
                           const ReplySink::Sink &onEvent)
{
    // The blocking counterpart of sendStreamingCall(); a change to how answers are sorted in one
    // belongs in the other too. Here the exchange stays a local object and is lent to the readers,
    // so the head reference remains usable after the body has been read.
    const std::chrono::milliseconds idleTimeout = request.idleTimeout;
    DirectHttpExchange exchange(std::move(request));
    const HttpResponseHead &head = exchange.head();
    if (head.status != 200) {
        const QByteArray body = readRefusedBody(exchange, RefusedBodyForm::JoinedLines);
        check(body, head.status);
        throw OpenAIError::httpError(head.status);
    }
    if (!isEventStream(head)) {
        const std::optional<QByteArray> contentType = head.headers.value("Content-Type");
        const QByteArray body = readRefusedBody(exchange, RefusedBodyForm::AsReceived);
        if (auto error = errorInReplyBody(body))
            throw *error;
        throw EventStreamError::notAnEventStream(contentType);
    }
    readDecodedReplyHere<ChatCompletionsStreamParser>(exchange, idleTimeout, onEvent);
}

QCoro::Task<OpenAICompleteResponse> sendWholeReplyCall(HttpRequest request,
                                                       OpenAICompatibleProtocol::ResponseCheck check)
{
    HttpResponse response = co_await HttpClient::forCurrentThread().send(std::move(request));
    if (response.head.status != 200)
        co_await refuse(std::move(response), RefusedBodyForm::AsReceived, check);
    const QByteArray body = co_await response.readAll(wholeReplyLimit);
    // Looked for before decoding, so that an error object sent with status 200 surfaces as its own
    // error and is not taken for a reply.
    if (auto error = errorInReplyBody(body))
        throw *error;
    co_return OpenAICompleteResponse::fromJson(json::parseOrdered(body), KeyStyle::SnakeCase);
}

} // namespace

QCoro::Task<EventChannel<StreamEvent>> OpenAICompatibleCompletion::stream(ChatCompletionsRequest request)
{
    // The rewrite is applied here and in readHere(), but not in streamingEvents() or
    // completeWithoutStreaming(), which send the request as they receive it.
    co_return co_await ComposedLLMClient::stream(rewriteRequest(std::move(request)));
}

QCoro::Task<EventChannel<StreamingEventType>> OpenAICompatibleCompletion::streamingEvents(ChatCompletionsRequest request)
{
    if (!supportsStreaming(request.model)) {
        // The caller gets its channel only after the entire reply has arrived, with all the events
        // already in it.
        const OpenAICompleteResponse response = co_await completeWithoutStreaming(std::move(request));
        co_return emitCompleteResponse(response);
    }
    co_return co_await sendStreamingCall(streamingRequest(std::move(request)), responseCheck());
}

HttpRequest OpenAICompatibleCompletion::streamingRequest(ChatCompletionsRequest request) const
{
    HttpHeaders fixed = contentTypeJSON();
    fixed.add("Accept", "text/event-stream");
    // The model and the stop token must be taken from the request before it is moved into the
    // encoder below. The stream flag likewise has to be set before that move, or the body would
    // not carry it.
    HttpRequest http = makeRequest("POST", OpenAIEndpoint::chatCompletions, request.model, fixed, std::nullopt);
    http.stopToken = request.stopToken;
    request.stream = true;
    const OrderedJson body = makeEncoder(std::move(request))->encode();
    http.body = json::dump(body);
    logDebugPayload(body);
    http.idleTimeout = idleTimeout().value_or(chatIdleTimeout);
    http.modelReply = true;
    return http;
}

bool OpenAICompatibleCompletion::readHere(ChatCompletionsRequest request, const EventSink *onEvent, const TextSink *onText)
{
    return ComposedLLMClient::readHere(rewriteRequest(std::move(request)), onEvent, onText);
}

bool OpenAICompatibleCompletion::streamingEventsHere(ChatCompletionsRequest request, const RawEventSink &onEvent)
{
    // False means that nothing was sent, so the caller can still take another road. The second
    // false comes after the body has been encoded and logged, so errors from building the request
    // can be thrown even when this road is then declined.
    if (!supportsStreaming(request.model))
        return false;
    HttpRequest http = streamingRequest(std::move(request));
    if (!DirectHttpExchange::canTake(http))
        return false;
    // Blocks until the reply has been read. An error thrown midway can therefore follow events
    // that onEvent has already received.
    sendStreamingCallHere(std::move(http), responseCheck(), onEvent);
    return true;
}

QCoro::Task<OpenAICompleteResponse> OpenAICompatibleCompletion::completeWithoutStreaming(ChatCompletionsRequest request) const
{
    HttpRequest http = makeRequest("POST", OpenAIEndpoint::chatCompletions, request.model, contentTypeJSON(), std::nullopt);
    http.stopToken = request.stopToken;
    // A server asked to stream would answer with events, which are no whole reply.
    request.stream = false;
    request.streamOptions.reset();
    http.body = json::dump(makeEncoder(std::move(request))->encode());
    // A server that sends nothing until its reply is complete has to finish generating within this
    // limit, 120 s unless the client sets another.
    http.idleTimeout = idleTimeout().value_or(chatIdleTimeout);
    co_return co_await sendWholeReplyCall(std::move(http), responseCheck());
}

EventChannel<StreamingEventType> emitCompleteResponse(const OpenAICompleteResponse &response)
{
    using Event = StreamingEventType;
    auto [channel, producer] = EventChannel<StreamingEventType>::create();
    // Only the first choice is replayed. Without one, both pointers stay null, and the result is
    // usage, if present, followed by done with "stop".
    const OpenAICompleteResponse::Choice *choice =
        response.choices && !response.choices->isEmpty() ? &response.choices->first() : nullptr;
    const OpenAICompleteResponse::Message *message = choice && choice->message ? &*choice->message : nullptr;

    const QString content = message ? message->content.value_or(QString()) : QString();
    // Empty or absent content, as in a reply made only of tool calls, gives no text events at all,
    // not even a start and end pair.
    if (!content.isEmpty()) {
        producer.yield(Event::textStart(0));
        producer.yield(Event::textDelta(content, 0));
        producer.yield(Event::textEnd(0));
    }
    if (message && message->toolCalls) {
        ChatCompletionsStreamParser::ToolCallNumbering numbering;
        // Each call is copied because its index is overwritten with the assigned one, keeping the
        // call and its event in agreement. Two calls both marked index 0 come out as 0 and 1 under
        // the numbering rule.
        for (ToolCall call : *message->toolCalls) {
            const std::int64_t contentIndex = numbering.assign(call.index);
            call.index = contentIndex;
            producer.yield(Event::toolCallStart(contentIndex, std::move(call)));
        }
    }
    // Presence decides, not content: an empty annotations list still keeps the choice's quotes
    // from being used.
    if (message && message->annotations) {
        for (auto &quote : quotesFromAnnotations(*message->annotations))
            producer.yield(Event::citation(std::move(quote)));
    } else if (choice && choice->quote) {
        for (const auto &quote : *choice->quote)
            producer.yield(Event::citation(quote));
    }
    if (response.usage)
        producer.yield(Event::usage(*response.usage));
    producer.yield(Event::done(choice && choice->finishReason ? *choice->finishReason : QStringLiteral("stop")));
    producer.finish();
    // The move is needed: a structured binding is not moved implicitly on return as a plain local
    // variable would be.
    return std::move(channel);
}

} // namespace velmora
