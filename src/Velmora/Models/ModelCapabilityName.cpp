/*
 * Lists the capabilities and gives each its name as text; both are written out by hand and have to
 * follow the enum.
 */
#include "Velmora/Models/ModelCapabilityName.h"

namespace velmora {

const QList<ModelCapabilityName> &allModelCapabilityNames()
{
    // A new enumerator must be added here too, as nothing checks the list against the enum.
    static const QList<ModelCapabilityName> all{
        ModelCapabilityName::toolCall,  ModelCapabilityName::vision,        ModelCapabilityName::reasoning,
        ModelCapabilityName::search,    ModelCapabilityName::server_search, ModelCapabilityName::imagen,
        ModelCapabilityName::transcription, ModelCapabilityName::speech,    ModelCapabilityName::nonChat,
    };
    return all;
}

QString caseName(ModelCapabilityName capability)
{
    // Without a default case, compilers can warn when an enumerator is not handled.
    switch (capability) {
    case ModelCapabilityName::toolCall: return QStringLiteral("toolCall");
    case ModelCapabilityName::vision: return QStringLiteral("vision");
    case ModelCapabilityName::reasoning: return QStringLiteral("reasoning");
    case ModelCapabilityName::search: return QStringLiteral("search");
    case ModelCapabilityName::server_search: return QStringLiteral("server_search");
    case ModelCapabilityName::imagen: return QStringLiteral("imagen");
    case ModelCapabilityName::transcription: return QStringLiteral("transcription");
    case ModelCapabilityName::speech: return QStringLiteral("speech");
    case ModelCapabilityName::nonChat: return QStringLiteral("nonChat");
    }
    // Reached only with a value that is none of the enumerators; the result is then a null string.
    return {};
}

} // namespace velmora
