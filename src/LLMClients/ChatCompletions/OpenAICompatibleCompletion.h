#pragma once

// The chat-completions engine every OpenAI-compatible vendor client runs: one
// POST to the client's chat URL with its headers and its encoder's body, read
// as server-sent events while it arrives; or, for the models that cannot
// stream, one whole reply replayed as the same events.
//
// Failures before the reply begins (the URL, the body, the transport, a
// refused response) are thrown by the call; failures while a streamed body is
// read end the event stream with that error after the events before it.
// Dropping the event stream aborts the transfer at once, so the provider stops
// generating. Nothing is retried.
//
// A call reads the client only while it starts: a client dropped while its
// reply is still streaming does not disturb the reply.

#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"
#include "LLMClients/OpenAICompleteResponse.h"

namespace velmora {

class OpenAICompatibleCompletion : public OpenAICompatibleProtocol {
public:
    using LLMClient::stream;

    // The client's request rewrite, then the events folded into replies.
    QCoro::Task<EventChannel<StreamEvent>> stream(ChatCompletionsRequest request) override;

    // Streamed: "stream" true, "Content-Type: application/json" and "Accept:
    // text/event-stream" over the client's headers; only status 200 is
    // accepted, any other answer fails with the client's response check.
    QCoro::Task<EventChannel<StreamingEventType>> streamingEvents(ChatCompletionsRequest request) override;

    // The same streamed request read on the calling thread (LLMClient::streamHere)
    // where DirectHttpExchange can carry it; the whole-reply models keep stream().
    bool streamingEventsHere(ChatCompletionsRequest request, const RawEventSink &onEvent) override;

    // The whole-reply road: "stream" false and no stream options whatever the
    // caller set, "Content-Type: application/json" only. A status-200 body that
    // is an error object fails with that error.
    QCoro::Task<OpenAICompleteResponse> completeWithoutStreaming(ChatCompletionsRequest request) const;

protected:
    // The client's request rewrite, then the reply read here as stream() reads it.
    bool readHere(ChatCompletionsRequest request, const EventSink *onEvent, const TextSink *onText) override;

    // The streamed call's request, as both roads send it.
    HttpRequest streamingRequest(ChatCompletionsRequest request) const;

    // What the client changes in a request before it is sent (a vendor's model
    // names, options it refuses). By default nothing.
    virtual ChatCompletionsRequest rewriteRequest(ChatCompletionsRequest request) const { return request; }
};

// A whole reply as the events of a stream that has already finished: its text
// (content index 0), its tool calls, its citations (from the message's
// annotations, else the choice's quotes), its usage, and done with the finish
// reason ("stop" when it names none).
EventChannel<StreamingEventType> emitCompleteResponse(const OpenAICompleteResponse &response);

} // namespace velmora
