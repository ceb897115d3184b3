// Velmora on a Wayland desktop with no global shortcuts portal (GNOME 43's
// case), on weston's headless compositor: every global action is a command
// (`velmora shortcut …`) that a desktop keyboard shortcut runs, handled by the
// running instance over the session bus.
#include "SessionServices.h"
#include "WaylandSession.h"

#include "DesktopIntegration/GlobalShortcutsPortal.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(GnomeDesktop, HasNoGlobalShortcutsPortal)
{
    EXPECT_FALSE(GlobalShortcutsPortal::shared().isAvailable());
}

} // namespace
} // namespace velmora
