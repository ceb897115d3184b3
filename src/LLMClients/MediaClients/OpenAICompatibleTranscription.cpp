/*
 * Transcribes recordings through the SDK's transcription client and reduces its messages to delta
 * and done chunks. The endpoint is resolved first, then the request is converted and sent, and
 * forwardTranscript copies the messages into the channel the caller reads.
 */
#include "LLMClients/MediaClients/OpenAICompatibleTranscription.h"

#include "LLMClients/MediaClients/MediaEndpoint.h"
#include "OpenAISDK/OpenAITranscriptionClient.h"

namespace velmora {

namespace {

OpenAITranscriptionRequest sdkRequest(TranscriptionRequest request)
{
    // A stream takes precedence: if the request carries both, audioData is not sent. Without a
    // stream the bytes are used, even when they are empty.
    if (request.audioStream)
        return OpenAITranscriptionRequest(std::move(request.model), std::move(request.fileName),
                                          std::move(request.audioStream), std::move(request.language), true);
    return OpenAITranscriptionRequest(std::move(request.model), std::move(request.fileName),
                                      std::move(request.audioData), std::move(request.language), true);
}

QCoro::Task<> forwardTranscript(EventChannel<TranscriptionStreamMessage> source, ChannelProducer<TranscriptionChunk> out)
{
    const std::stop_token stop = out.stopToken();
    try {
        // A message that is neither a delta nor a done is skipped. A done does not end the loop
        // either; reading goes on until the source itself ends, and only then is the outgoing
        // channel finished.
        while (std::optional<TranscriptionStreamMessage> message = co_await source.next(stop)) {
            if (const auto *delta = message->asDelta())
                out.yield(TranscriptionChunk::delta(delta->delta));
            else if (const auto *done = message->asDone())
                out.yield(TranscriptionChunk::done(done->text));
        }
        out.finish();
    } catch (...) {
        out.fail(std::current_exception());
    }
}

QCoro::Task<EventChannel<TranscriptionChunk>> transcribeThrough(MediaEndpoint endpoint, OpenAITranscriptionRequest request,
                                                               std::stop_token stop)
{
    const OpenAITranscriptionClient sdk(std::move(endpoint.url), std::move(endpoint.headers));
    // stop goes to the SDK call, while the forwarding loop waits with the token of its own
    // outgoing channel.
    auto pending = sdk.transcribe(std::move(request), stop);
    auto source = co_await std::move(pending);
    auto [channel, producer] = EventChannel<TranscriptionChunk>::create();
    // Left running on its own; its errors reach the reader through the channel.
    forwardTranscript(std::move(source), std::move(producer));
    co_return std::move(channel);
}

} // namespace

QCoro::Task<EventChannel<TranscriptionChunk>> OpenAICompatibleTranscription::transcribe(TranscriptionRequest request,
                                                                                std::stop_token stop)
{
    // Reads request.model before sdkRequest() moves the request's members out below.
    MediaEndpoint endpoint =
        mediaEndpoint(dynamic_cast<const OpenAICompatibleProtocol &>(*this), OpenAIEndpoint::createTranscribe, request.model);
    auto pending = transcribeThrough(std::move(endpoint), sdkRequest(std::move(request)), stop);
    co_return co_await std::move(pending);
}

} // namespace velmora
