/*
 * Answers questions about a model identifier by looking at which of its two alternatives, hub
 * repository or folder, the variant holds.
 */
#include "MLXLLMClient/MLXModelInfo.h"

#include <QFileInfo>

namespace velmora {

QString MLXModelIdentifier::repositoryId() const
{
    const auto *hub = std::get_if<HuggingFace>(&m_value);
    return hub ? hub->id : QString();
}

QUrl MLXModelIdentifier::directoryURL() const
{
    const auto *folder = std::get_if<Directory>(&m_value);
    return folder ? folder->url : QUrl();
}

QString MLXModelIdentifier::name() const
{
    // For "owner/name" this gives "name".
    if (const auto *hub = std::get_if<HuggingFace>(&m_value))
        return hub->id.section(u'/', -1);
    return QFileInfo(std::get<Directory>(m_value).url.path()).fileName();
}

QString MLXModelIdentifier::modelId() const
{
    if (const auto *hub = std::get_if<HuggingFace>(&m_value))
        return hub->id;
    return std::get<Directory>(m_value).url.path();
}

size_t MLXModelIdentifier::hash(size_t seed) const
{
    // The leading 0 or 1 marks the alternative, so a repository and a folder are hashed from
    // different inputs even when their texts match.
    if (const auto *hub = std::get_if<HuggingFace>(&m_value))
        return qHashMulti(seed, 0, hub->id);
    return qHashMulti(seed, 1, std::get<Directory>(m_value).url);
}

} // namespace velmora
