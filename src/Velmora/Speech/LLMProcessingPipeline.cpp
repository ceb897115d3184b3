/*
 * Chains speech recognition to a chat model inside one coroutine that feeds the returned channel.
 * It drains the recognizer first, then opens a single chat stream and passes on the text completed
 * so far with each chunk. The channel's stop token runs through all these waits, so ending the
 * channel ends whichever is pending.
 */
#include "Velmora/Speech/LLMProcessingPipeline.h"

#include "Foundation/Json.h"
#include "LLMClients/StreamAdapters.h"
#include "Threading/Cancellation.h"

namespace velmora {

void to_json(OrderedJson &json, const LLMProcessingChunk &chunk)
{
    json = OrderedJson::object();
    json["text"] = chunk.text;
}

void from_json(const OrderedJson &json, LLMProcessingChunk &chunk)
{
    chunk.text = json::required<QString>(json, "text");
}

LLMProcessingPipeline::LLMProcessingPipeline(std::shared_ptr<LLMClient> client, QString model)
    : m_client(std::move(client)), m_model(std::move(model))
{
}

EventChannel<LLMProcessingChunk> LLMProcessingPipeline::process(SpeechChunkStream recognized)
{
    // The body owns the client, the model name and the recognizer's stream, so a run does not need
    // the pipeline object to stay alive.
    auto body = [client = m_client, model = m_model,
                 recognized = std::make_shared<SpeechChunkStream>(std::move(recognized))](
                    ChannelProducer<LLMProcessingChunk> out) -> QCoro::Task<> {
        const std::stop_token stop = out.stopToken();
        // The text the recognizer ended with is what the model answers.
        QString finalText;
        // Each chunk replaces the one before; a recognizer that yields nothing leaves an empty
        // user message.
        while (std::optional<SpeechRecognizerChunk> chunk = co_await recognized->next(stop))
            finalText = chunk->transcriptionText;
        ChatCompletionsRequest request(model, {ChatMessage::user(finalText)}, false, 1.0);
        request.streamOptions = ChatCompletionsRequest::StreamOptions{true};
        request.stopToken = stop;
        EventChannel<StreamEvent> events = co_await client->stream(std::move(request));
        EventChannel<StreamChunk> chunks = chunkStream(std::move(events));
        while (std::optional<StreamChunk> chunk = co_await chunks.next(stop)) {
            throwIfCancelled(stop);
            out.yield(LLMProcessingChunk{chunk->completed.toString()});
        }
    };
    return EventChannel<LLMProcessingChunk>::fromCoroutine(std::move(body));
}

} // namespace velmora
