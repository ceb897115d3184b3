#pragma once

#include "Foundation/Error.h"

namespace velmora {

// A failure of the store: it could not be opened, read or saved. The message is
// the readable reason, never a stored value.
class StoreError : public Error {
public:
    using Error::Error;
};

} // namespace velmora
