#include "Velmora/Services/LLMRouterKey.h"

namespace velmora {

LLMRouter LLMRouterKey::value(const LLMRouterSources &sources)
{
    try {
        return LLMRouter::load(sources);
    } catch (const std::exception &) {
        // A store that cannot be read offers no provider; the error is not shown.
        return LLMRouter::empty();
    }
}

} // namespace velmora
