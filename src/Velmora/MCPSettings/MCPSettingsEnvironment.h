#pragma once

// What the MCP screens work with: the store's view context, the bus the store
// manager announces on, analytics, the tool service that lists a server's
// tools, and the clipboard. The application's instances by default; tests and
// the gallery hand in their own.

#include <functional>
#include <optional>

#include <QString>

namespace velmora {

class AnalyticsService;
class ManagedObjectContext;
class NotificationBus;
class ToolService;

struct MCPSettingsEnvironment {
    // The clipboard's plain text; none when it holds no text at all.
    using PasteboardReader = std::function<std::optional<QString>()>;

    ManagedObjectContext *context = nullptr;
    NotificationBus *bus = nullptr;
    AnalyticsService *analytics = nullptr;
    ToolService *toolService = nullptr;
    PasteboardReader pasteboard;

    static MCPSettingsEnvironment standard();
    // The desktop clipboard's text (QClipboard).
    static std::optional<QString> generalPasteboardText();
};

} // namespace velmora
