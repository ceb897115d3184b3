#pragma once

// A source of capability answers. It answers at once, never fails, and has no
// opinion on whatever it does not know.

#include "Velmora/Models/ModelCapabilityName.h"

#include <QString>

namespace velmora {

class ModelCapabilityProvider {
public:
    virtual ~ModelCapabilityProvider() = default;

    // providerKey names the provider, as a rule the raw value of its vendor
    // ("cloud", "openai", ...); the empty key stands for any provider. Sources
    // compare keys after lower-casing them.
    virtual CapabilityAnswer capability(const QString &providerKey, const QString &model,
                                        ModelCapabilityName capability) const = 0;
};

} // namespace velmora
