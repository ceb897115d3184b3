/*
 * Creates the shared sender on first use and never deletes it.
 */
#include "Velmora/AppShell/AppEvents.h"

namespace velmora {

AppEvents &AppEvents::shared()
{
    static AppEvents *events = new AppEvents;
    return *events;
}

} // namespace velmora
