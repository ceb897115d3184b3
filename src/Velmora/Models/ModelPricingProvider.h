#pragma once

#include "ModelCard/Model.h"

#include <QString>

#include <optional>

namespace velmora {

// A source of model prices.
class ModelPricingProvider {
public:
    virtual ~ModelPricingProvider() = default;

    // providerKey as for capabilities: a vendor's raw value, "cloud", or empty.
    virtual std::optional<modelcard::Cost> pricing(const QString &providerKey, const QString &model) const = 0;
};

} // namespace velmora
