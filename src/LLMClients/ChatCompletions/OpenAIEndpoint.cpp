/*
 * Maps an endpoint to the path that is joined to the base URL.
 */
#include "LLMClients/ChatCompletions/OpenAIEndpoint.h"

namespace velmora {

QString defaultPath(OpenAIEndpoint endpoint)
{
    switch (endpoint) {
    case OpenAIEndpoint::chatCompletions: return QStringLiteral("/chat/completions");
    case OpenAIEndpoint::createTranscribe: return QStringLiteral("/audio/transcriptions");
    case OpenAIEndpoint::createSpeech: return QStringLiteral("/audio/speech");
    case OpenAIEndpoint::fetchModels: return QStringLiteral("/models");
    case OpenAIEndpoint::createImage: return QStringLiteral("/images/generations");
    }
    // Reached only by a value outside the enumeration; without a default label, compilers can warn
    // about a missing case.
    return {};
}

} // namespace velmora
