#pragma once

// Speech to text, offered beside LLMClient by the clients whose vendor can
// transcribe. The router hands out a provider's client that offers it; the
// transcription operations themselves are declared with the transcription
// clients.

namespace velmora {

class TranscriptionClient {
public:
    virtual ~TranscriptionClient() = default;
};

} // namespace velmora
