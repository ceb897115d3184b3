/*
 * Reads a model's identifier, a hub repository or a local folder, as names, ids and a hash.
 */
#include "LocalLLMClient/LocalModelInfo.h"

#include <QFileInfo>

namespace velmora {

QString LocalModelIdentifier::repositoryId() const
{
    const auto *hub = std::get_if<HuggingFace>(&m_value);
    return hub ? hub->id : QString();
}

QUrl LocalModelIdentifier::directoryURL() const
{
    const auto *folder = std::get_if<Directory>(&m_value);
    return folder ? folder->url : QUrl();
}

QString LocalModelIdentifier::name() const
{
    if (const auto *hub = std::get_if<HuggingFace>(&m_value))
        return hub->id.section(u'/', -1);
    // With two alternatives, what is not a repository is a folder, so std::get finds it.
    return QFileInfo(std::get<Directory>(m_value).url.path()).fileName();
}

QString LocalModelIdentifier::modelId() const
{
    if (const auto *hub = std::get_if<HuggingFace>(&m_value))
        return hub->id;
    return std::get<Directory>(m_value).url.path();
}

size_t LocalModelIdentifier::hash(size_t seed) const
{
    // The leading 0 or 1 mixes the kind into the hash, while equal identifiers still hash alike
    // under one seed.
    if (const auto *hub = std::get_if<HuggingFace>(&m_value))
        return qHashMulti(seed, 0, hub->id);
    return qHashMulti(seed, 1, std::get<Directory>(m_value).url);
}

} // namespace velmora
