#pragma once

#include "Foundation/Error.h"

namespace velmora {

// A failure of the store: it could not be opened, read or saved. The message is
// the readable reason, never a stored value.
class StoreError : public Error {
public:
    using Error::Error;
};

// The store file, or the folder it is in, cannot be written (a read-only
// file, folder or disk). Thrown before anything on disk was touched.
class StoreNotWritable : public StoreError {
public:
    using StoreError::StoreError;
};

} // namespace velmora
