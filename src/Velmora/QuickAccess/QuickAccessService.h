#pragma once

// Owns the quick-access shortcut: listens system-wide for the key the
// settings name and shows the panel when it is pressed (a modifier key on
// its press, a combination on its key going down, never on a repeat or a
// release). Any change of the quick-access settings builds the listener
// again, so a new key works at once and the old one stops; with "none" no
// key is watched. The key is not consumed: the application it was meant for
// gets it too. The panel always opens with an empty field.
//
// X11: the passive key listener; Wayland: the desktop portal (combinations
// only).

#include "Velmora/AppShell/AppService.h"
#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"

#include <QObject>

#include <functional>
#include <memory>

namespace velmora {

class QuickAccessSettings;

class QuickAccessService : public QObject, public AppService {
    Q_OBJECT
public:
    // show: what a press does (QuickAccessWindowController::shared()->show()
    // when empty); usePortal: bind through the desktop portal even where the
    // passive listener works.
    explicit QuickAccessService(QuickAccessSettings &settings, std::function<void()> show = {},
                                bool usePortal = false, QObject *parent = nullptr);
    ~QuickAccessService() override;

    void start() override;
    void registerShortcut();
    void handleShortcut(const KeyEvent &event, const ShortcutKey &shortcut);

    const GlobalKeyEventListener *shortcutListener() const { return m_listener.get(); }

private:
    void observeSettings();

    QuickAccessSettings &m_settings;
    std::function<void()> m_show;
    bool m_usePortal;
    std::unique_ptr<GlobalKeyEventListener> m_listener;
    QMetaObject::Connection m_subscription;
};

} // namespace velmora
