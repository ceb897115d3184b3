#pragma once

// Speech to text for an OpenAI-style vendor client: the SDK's transcription
// client at the client's transcription URL for the model, with the client's
// headers, made anew for every call, always asking for a streamed transcript.
// A whisper model answers in one piece (one done chunk); other models stream
// deltas and then the whole text.

#include "LLMClients/TranscriptionClient.h"

namespace velmora {

class OpenAICompatibleTranscription : public TranscriptionClient {
public:
    // A recording given as a stream is uploaded as it is read. Dropping the
    // returned stream stops the upload or the reading.
    QCoro::Task<EventChannel<TranscriptionChunk>> transcribe(TranscriptionRequest request,
                                                             std::stop_token stop = {}) override;
};

} // namespace velmora
