#pragma once

#include "Foundation/UuidText.h"
#include "Velmora/Providers/LLMProvider.h"

namespace velmora {

// One model of one provider, as chosen in the pickers.
struct ProviderModel {
    LLMProvider provider;
    QString model;

    // The provider id (canonical upper-case text) immediately followed by the model id.
    QString id() const { return uuidText(provider.id) + model; }

    friend bool operator==(const ProviderModel &, const ProviderModel &) = default;
};

} // namespace velmora
