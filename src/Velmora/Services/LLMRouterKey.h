#pragma once

// The router as the screens obtain it: the providers configured now, or no
// provider at all when the store cannot be read. The live, preview and test
// values are the same.

#include "Velmora/Providers/LLMRouter.h"

namespace velmora {

struct LLMRouterKey {
    // LLMRouter::load(sources), or the empty router when that throws.
    static LLMRouter value(const LLMRouterSources &sources = {});

    static LLMRouter liveValue() { return value(); }
    static LLMRouter previewValue() { return value(); }
    static LLMRouter testValue() { return value(); }
};

} // namespace velmora
