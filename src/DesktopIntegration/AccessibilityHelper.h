#pragma once

// Whether this system may read and write other applications' text: on Linux
// that is the session's accessibility bus being switched on (there is no
// per-application permission), and asking for it switches the bus on.
// Applications that start afterwards publish their text at once; running Qt
// applications follow the switch, running GTK ones already publish.
//
//     if (!AccessibilityHelper::isTrusted())
//         AccessibilityHelper::requestPermission();

#include <functional>

namespace velmora {

namespace AccessibilityHelper {

// Whether the accessibility bus is on now; never changes anything.
bool isTrusted();
// Switches the bus on; when that does not make the system trusted, opens the
// settings help (openAccessibilitySettings). Returns isTrusted() afterwards.
bool requestPermission();
// Shows how to switch accessibility on; does nothing until the application
// has installed its help with setSettingsOpener.
void openAccessibilitySettings();
void setSettingsOpener(std::function<void()> opener);

} // namespace AccessibilityHelper

} // namespace velmora
