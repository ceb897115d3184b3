// The application's formula images come from a cache over the formula engine
// (a script engine on a thread of its own), which the fuzz build leaves out;
// the target renders with no formula source and never asks for it. Linked
// only into the libFuzzer target.
#include "Velmora/MessageRendering/LatexImageCache.h"

#include <cstdlib>

namespace velmora {

LatexImageCache &LatexImageCache::shared() { std::abort(); }

} // namespace velmora
