/*
 * Writes failures of the JSON text helpers to the store's log at debug level.
 */
#include "Velmora/Persistence/JsonText.h"

#include "Velmora/Persistence/StoreLogger.h"

namespace velmora {

void logJSONTextFailure(const char *operation, const QString &reason)
{
    VLOG_DEBUG(storeLogger(), QStringLiteral("JSON text %1 failed: %2").arg(QLatin1String(operation), reason));
}

} // namespace velmora
