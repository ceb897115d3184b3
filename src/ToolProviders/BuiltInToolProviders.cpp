/*
 * Makes a new set of provider objects at each call, so two calls never return the same instances.
 */
#include "ToolProviders/BuiltInToolProviders.h"

#include "ToolProviders/CalendarToolProvider.h"
#include "ToolProviders/LocationToolProvider.h"
#include "ToolProviders/MapsToolProvider.h"
#include "ToolProviders/SequentialThinkingToolProvider.h"
#include "ToolProviders/TimeToolProvider.h"

namespace velmora {

QList<std::shared_ptr<ToolProviderProtocol>> BuiltInToolProviders::make()
{
    // The list order is the menu order. ReminderToolProvider is declared in
    // CalendarToolProvider.h, next to the calendar provider.
    return {
        std::make_shared<TimeToolProvider>(),
        std::make_shared<SequentialThinkingToolProvider>(),
        std::make_shared<MapsToolProvider>(),
        std::make_shared<CalendarToolProvider>(),
        std::make_shared<ReminderToolProvider>(),
        std::make_shared<LocationToolProvider>(),
    };
}

} // namespace velmora
