/*
 * Each query looks up the shared service when it runs, so making the query does not touch the
 * service.
 */
#include "Velmora/ChatInputBar/CapabilityQuery.h"

#include "Velmora/Models/ModelCapabilityService.h"

namespace velmora {

CapabilityQuery sharedCapabilityQuery()
{
    return [](const QString &vendor, const QString &model, ModelCapabilityName capability) {
        return ModelCapabilityService::shared().supports(vendor, model, capability);
    };
}

} // namespace velmora
