#pragma once

// Text to speech, offered beside LLMClient by the clients whose vendor can
// speak. The router hands out the first provider's client that offers it; the
// speech operations themselves are declared with the speech clients.

namespace velmora {

class SpeechClient {
public:
    virtual ~SpeechClient() = default;
};

} // namespace velmora
