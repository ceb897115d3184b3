#pragma once

// The first capability source: a few fixed rules on reasoning, web search and
// the provider's server-side search tool. It never answers false except for
// the chat variants of gpt-5, which do not reason.

#include "Velmora/Models/ModelCapabilityProvider.h"

namespace velmora {

class HardCodeModelCapabilityProvider : public ModelCapabilityProvider {
public:
    CapabilityAnswer capability(const QString &providerKey, const QString &model,
                                ModelCapabilityName capability) const override;
};

} // namespace velmora
