#pragma once

// Whether the model of a vendor has a capability: yes, no, or no answer. The
// controls of the input bar ask it while they are drawn; no answer counts as
// no.

#include "Velmora/Models/ModelCapabilityName.h"

#include <QString>

#include <functional>

namespace velmora {

using CapabilityQuery = std::function<CapabilityAnswer(const QString &vendor, const QString &model,
                                                       ModelCapabilityName capability)>;

// ModelCapabilityService::shared().
CapabilityQuery sharedCapabilityQuery();

inline bool isSupported(const CapabilityQuery &query, const QString &vendor, const QString &model,
                        ModelCapabilityName capability)
{
    return query && query(vendor, model, capability).value_or(false);
}

} // namespace velmora
