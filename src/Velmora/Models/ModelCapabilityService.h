#pragma once

// Answers capability questions by asking an ordered list of sources and taking
// the first that has an opinion: the hard-coded rules, the pattern rules, and,
// once a model catalogue is known, the catalogue. Lives on the main thread.

#include "ModelCard/Provider.h"
#include "Velmora/Models/ModelCapabilityProvider.h"

#include <QList>
#include <QMap>

#include <memory>

namespace velmora {

class ModelCapabilityService {
public:
    using Sources = QList<std::shared_ptr<const ModelCapabilityProvider>>;

    // Over defaultProviders().
    ModelCapabilityService();
    explicit ModelCapabilityService(Sources providers) : m_providers(std::move(providers)) {}

    // The application's service: the default sources, followed by the cached
    // catalogue's source when the catalogue cache could be read. Created on
    // first use; from then on it takes every freshly fetched catalogue.
    static ModelCapabilityService &shared();
    // The hard-coded and pattern sources, built once.
    static const Sources &defaultProviders();

    const Sources &providers() const { return m_providers; }
    // The default sources followed by one source over this catalogue; the
    // previous catalogue source is dropped.
    void update(const QMap<QString, modelcard::Provider> &catalogue);

    CapabilityAnswer supports(const QString &providerKey, const QString &model, ModelCapabilityName capability) const;
    // Any provider (the empty key).
    CapabilityAnswer supports(const QString &model, ModelCapabilityName capability) const
    {
        return supports(QString(), model, capability);
    }

private:
    Sources m_providers;
};

} // namespace velmora
