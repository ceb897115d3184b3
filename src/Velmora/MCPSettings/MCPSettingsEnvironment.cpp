/*
 * Fills the environment with the application's shared services and reads text from the desktop
 * clipboard. The struct only points at those services and does not own them.
 */
#include "Velmora/MCPSettings/MCPSettingsEnvironment.h"

#include "Velmora/Analytics/AnalyticsService.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Tools/ToolService.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace velmora {

MCPSettingsEnvironment MCPSettingsEnvironment::standard()
{
    MCPSettingsEnvironment environment;
    environment.context = &defaultViewContext();
    environment.bus = &NotificationBus::shared();
    environment.analytics = &AnalyticsService::shared();
    environment.toolService = &ToolService::shared();
    // The function itself is stored, not its result, so the clipboard is read at the moment of
    // each paste.
    environment.pasteboard = &generalPasteboardText;
    return environment;
}

std::optional<QString> MCPSettingsEnvironment::generalPasteboardText()
{
    // A missing clipboard and missing clipboard data are both treated as holding no text. The mode
    // is named so that the mouse selection some platforms keep is not read instead.
    const QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    // An empty text is still text (the parser then says what is wrong with it).
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

} // namespace velmora
