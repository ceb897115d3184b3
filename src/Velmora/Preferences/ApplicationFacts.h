#pragma once

// Read-only facts about the running application.

#include <QString>

#include <optional>

namespace velmora {

namespace Bundle {
// The marketing version: QCoreApplication::applicationVersion(); absent when
// there is no application object or it has no version.
std::optional<QString> shortVersionString();
// The build number: the application object's property "buildVersion" when it
// is text; absent otherwise.
std::optional<QString> buildVersion();
} // namespace Bundle

// True inside a sandbox: the environment has APP_SANDBOX_CONTAINER_ID or, for
// the Flatpak sandbox of Linux desktops, FLATPAK_ID (whatever their values).
bool isSandboxed();

} // namespace velmora
