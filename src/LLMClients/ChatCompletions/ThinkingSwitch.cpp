/*
 * Lower-cases the base URL once so that capitals in a host cannot hide a match. The thinkingType
 * group is tested first, so a URL naming vendors of both groups gets thinkingType.
 */
#include "LLMClients/ChatCompletions/ThinkingSwitch.h"

namespace velmora {

DisableThinkingStrategy disableThinkingStrategy(const QString &baseURL)
{
    const QString lowered = baseURL.toLower();
    const auto has = [&](const char *text) { return lowered.contains(QLatin1String(text)); };
    if (has(VendorDomain::zhipu) || has("moonshot") || has(VendorDomain::deepSeek) || has(VendorDomain::volcano))
        return DisableThinkingStrategy::thinkingType;
    if (has("siliconflow") || has(VendorDomain::qwenDashScopeHost))
        return DisableThinkingStrategy::enableThinking;
    return DisableThinkingStrategy::none;
}

} // namespace velmora
