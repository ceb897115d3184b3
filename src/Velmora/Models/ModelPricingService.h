#pragma once

// Holds the price sources, kept in step with the model catalogue. It has no
// lookup of its own: a price is asked of a source it holds.

#include "ModelCard/Provider.h"
#include "Velmora/Models/ModelPricingProvider.h"

#include <QList>
#include <QMap>

#include <memory>

namespace velmora {

class ModelPricingService {
public:
    using Sources = QList<std::shared_ptr<const ModelPricingProvider>>;

    ModelPricingService() = default;

    // Created on first use from the cached catalogue (empty without one); from
    // then on it takes every freshly fetched catalogue.
    static ModelPricingService &shared();

    const Sources &providers() const { return m_providers; }
    // Exactly one source over this catalogue, replacing the previous ones.
    void update(const QMap<QString, modelcard::Provider> &catalogue);

private:
    Sources m_providers;
};

} // namespace velmora
