#pragma once

#include "Foundation/Error.h"

namespace velmora {

// A cache that cannot be created, or a key with no usable entry.
class CacheError : public Error {
public:
    using Error::Error;
};

} // namespace velmora
