/*
 * Answers permission questions from the on/off state of the shared AccessibilityBus and switches
 * it on when asked, falling back to a callback the application installs.
 */
#include "DesktopIntegration/AccessibilityHelper.h"

#include "DesktopIntegration/AccessibilityBus.h"

namespace velmora::AccessibilityHelper {

namespace {

std::function<void()> &settingsOpener()
{
    static std::function<void()> opener;
    return opener;
}

} // namespace

bool isTrusted()
{
    return AccessibilityBus::shared().isEnabled();
}

bool requestPermission()
{
    if (!isTrusted())
        AccessibilityBus::shared().setEnabled(true);
    // Read back from the bus, because the switch may not have taken effect.
    const bool trusted = isTrusted();
    if (!trusted)
        openAccessibilitySettings();
    return trusted;
}

void openAccessibilitySettings()
{
    if (settingsOpener())
        settingsOpener()();
}

void setSettingsOpener(std::function<void()> opener)
{
    settingsOpener() = std::move(opener);
}

} // namespace velmora::AccessibilityHelper
