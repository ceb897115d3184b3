#pragma once

// Follows a recognizer with a chat model: waits until recognition has ended,
// then sends the final recognized text as the user's message in one request
// and hands out the reply's growing text. A consumer that stops reading
// cancels the run. Main thread.

#include "LLMClients/LLMClient.h"
#include "Velmora/Speech/TranscriptionPipelineProtocol.h"

#include <memory>

namespace velmora {

struct LLMProcessingChunk {
    QString text; // the whole reply so far
    friend bool operator==(const LLMProcessingChunk &, const LLMProcessingChunk &) = default;
};
void to_json(OrderedJson &json, const LLMProcessingChunk &chunk);
void from_json(const OrderedJson &json, LLMProcessingChunk &chunk);

class LLMProcessingPipeline {
public:
    LLMProcessingPipeline(std::shared_ptr<LLMClient> client, QString model);

    EventChannel<LLMProcessingChunk> process(SpeechChunkStream recognized);

private:
    std::shared_ptr<LLMClient> m_client;
    QString m_model;
};

} // namespace velmora
