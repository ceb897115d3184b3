#pragma once

// What a model can do, as the capability sources answer it: true, false or no
// opinion (std::nullopt). Every caller counts only true as support.

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

enum class ModelCapabilityName {
    toolCall,      // calls tools (functions)
    vision,        // accepts images as input
    reasoning,     // reasons before it answers (thinking effort applies)
    search,        // searches the web by itself
    server_search, // can be given the provider's server-side search tool
    imagen,        // generates images
    transcription, // turns speech into text
    speech,        // turns text into speech
    nonChat,       // is not a chat model
};

const QList<ModelCapabilityName> &allModelCapabilityNames();
// The case name, for logs and test output.
QString caseName(ModelCapabilityName capability);

using CapabilityAnswer = std::optional<bool>;

} // namespace velmora
