#pragma once

#include <QString>

namespace velmora {

// The endpoints of an OpenAI-style HTTP interface. The order is the stored value.
enum class OpenAIEndpoint {
    chatCompletions,
    createTranscribe,
    createSpeech,
    fetchModels,
    createImage,
};

// The path of an endpoint under a client's base URL: one leading "/", no query.
QString defaultPath(OpenAIEndpoint endpoint);

} // namespace velmora
