/*
 * Declares a scoped enumeration of three environments, with production as the zero value.
 */
#pragma once

namespace velmora {

enum class SharedEnvironment { production, preview, oneOff };

} // namespace velmora
