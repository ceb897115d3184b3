#pragma once

#include "Foundation/Logger.h"

namespace velmora {

// The store's log label (private to the persistence folder). Lines never
// carry stored values or secrets.
inline const Logger &storeLogger()
{
    static const Logger instance(QStringLiteral("Store"));
    return instance;
}

} // namespace velmora
