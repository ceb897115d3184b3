// The live checks and model lists of the settings kinds are coroutines over
// the provider clients, which the fuzz build leaves out; the target never
// calls them. Linked only into the libFuzzer target.
#include "Velmora/Providers/APIKeyProviderSettings.h"
#include "Velmora/Providers/CloudProviderSettings.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"
#include "Velmora/Providers/TeamProviderSettings.h"

#include <cstdlib>

namespace velmora {

QCoro::Task<> APIKeyProviderSettings::validate(std::stop_token) const { std::abort(); }
QCoro::Task<QStringList> APIKeyProviderSettings::availableModels() const { std::abort(); }
QCoro::Task<> OpenAICompatibleSettings::validate(std::stop_token) const { std::abort(); }
QCoro::Task<QStringList> OpenAICompatibleSettings::availableModels() const { std::abort(); }
QCoro::Task<QStringList> CloudProviderSettings::availableModels() const { std::abort(); }
QCoro::Task<QStringList> TeamProviderSettings::availableModels() const { std::abort(); }

} // namespace velmora
