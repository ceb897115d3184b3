#pragma once

#include "Velmora/Providers/LLMProviderSettings.h"

#include <QUuid>

namespace velmora {

// One usable provider: its id (the row's providerId, the team row's id, or a
// fixed id for the cloud, local and system providers) and its settings.
struct LLMProvider {
    QUuid id;
    LLMProviderSettings settings;

    QString name() const { return settings.name(); }

    friend bool operator==(const LLMProvider &, const LLMProvider &) = default;
};

} // namespace velmora
