/*
 * Keeps one global key listener in step with the shortcut setting. Starting builds the listener
 * and subscribes to settings changes, each of which builds it again. Key events go from the
 * listener to handleShortcut, which filters them on a later turn of the event loop and then calls
 * the show function.
 */
#include "Velmora/QuickAccess/QuickAccessService.h"

#include "Velmora/QuickAccess/QuickAccessSettings.h"
#include "Velmora/QuickAccess/QuickAccessWindowController.h"

#include <QPointer>
#include <QTimer>

namespace velmora {

QuickAccessService::QuickAccessService(QuickAccessSettings &settings, std::function<void()> show, bool usePortal,
                                       QObject *parent)
    : QObject(parent), m_settings(settings), m_show(std::move(show)), m_usePortal(usePortal)
{
    if (!m_show)
        m_show = [] {
            if (QuickAccessWindowController *controller = QuickAccessWindowController::shared())
                controller->show();
        };
}

QuickAccessService::~QuickAccessService()
{
    disconnect(m_subscription);
}

void QuickAccessService::start()
{
    registerShortcut();
    observeSettings();
}

void QuickAccessService::registerShortcut()
{
    // The old listener goes first, so two never watch at once and a shortcut of kind none leaves
    // no listener behind.
    m_listener.reset();
    const ShortcutKey key = m_settings.shortcutKey();
    if (key.kind() == ShortcutKey::Kind::none)
        return;
    // The key is copied, so an event is judged by the shortcut its listener was built for, even if
    // the setting has changed since.
    auto trigger = [self = QPointer<QuickAccessService>(this), key](const KeyEvent &event) {
        if (self)
            self->handleShortcut(event, key);
    };
    m_listener = std::make_unique<GlobalKeyEventListener>(
        m_usePortal ? GlobalKeyEventListener::Source::portal : GlobalKeyEventListener::Source::automatic, key,
        std::move(trigger), DesktopShortcuts::Action::quickAccess);
}

void QuickAccessService::observeSettings()
{
    // Keeps a second start from subscribing twice.
    if (m_subscription)
        return;
    // Delivered on a later turn of the event loop, once the new value is stored.
    m_subscription = connect(&m_settings, &QuickAccessSettings::willChange, this, &QuickAccessService::registerShortcut,
                             Qt::QueuedConnection);
}

void QuickAccessService::handleShortcut(const KeyEvent &event, const ShortcutKey &shortcut)
{
    QTimer::singleShot(0, this, [this, event, shortcut] {
        if (shortcut.isModifierKey()) {
            // An empty result from isPressed counts as not pressed.
            if (shortcut.isPressed(event) != std::optional<bool>(true))
                return;
        } else if (!event.pressed || event.isRepeat) {
            return;
        }
        m_show();
    });
}

} // namespace velmora
