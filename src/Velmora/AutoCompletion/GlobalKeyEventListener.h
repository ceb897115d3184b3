#pragma once

// Watches the keyboard for one ShortcutKey, in other applications and in our
// own windows, and calls the trigger with every event that belongs to it, on
// press and on release: a modifier shortcut's key going down and up (repeats
// left out), a combination's key going down (not repeated) and up with exactly
// its modifiers. Whether the caller acts while the key is held or toggles is
// its own decision. Listens from creation to destruction; to change the
// shortcut, make a new listener.
//
// X11: the passive key listener (the keys still reach their application).
// Wayland: the shortcut is bound through the desktop portal under its
// action's id, which reports its activation and deactivation as press and
// release; a combination goes as the preferred trigger, a modifier alone
// (which the portal cannot bind) with none, for the user to choose a key in
// the desktop's settings. isAvailable() tells whether this session can
// listen for a shortcut, so settings pages can say when it cannot.
//
//     GlobalKeyEventListener listener(ShortcutKey::rightOption, [](const KeyEvent &event) {
//         event.pressed ? startDictation() : stopDictation();
//     }, DesktopShortcuts::Action::dictation);

#include "DesktopIntegration/GlobalKeyListener.h"
#include "Velmora/AutoCompletion/DesktopShortcuts.h"
#include "Velmora/AutoCompletion/ShortcutKey.h"

#include <QMetaObject>

#include <functional>

namespace velmora {

class GlobalKeyEventListener {
public:
    using Trigger = std::function<void(const KeyEvent &)>;
    // The passive listener where the session has one, else the portal; or the portal alone.
    enum class Source { automatic, portal };

    // action names the shortcut at the desktop portal (Wayland).
    GlobalKeyEventListener(ShortcutKey shortcut, Trigger trigger, DesktopShortcuts::Action action);
    GlobalKeyEventListener(Source source, ShortcutKey shortcut, Trigger trigger, DesktopShortcuts::Action action);
    ~GlobalKeyEventListener();
    GlobalKeyEventListener(const GlobalKeyEventListener &) = delete;
    GlobalKeyEventListener &operator=(const GlobalKeyEventListener &) = delete;

    const ShortcutKey &shortcut() const { return m_shortcut; }
    // Whether the event belongs to the shortcut (none never matches).
    bool matches(const KeyEvent &event) const;

    static bool isAvailable(const ShortcutKey &shortcut);

private:
    ShortcutKey m_shortcut;
    Trigger m_trigger;
    QString m_portalId;
    GlobalKeyListener::Subscription m_subscription;
    QMetaObject::Connection m_activated;
    QMetaObject::Connection m_deactivated;
};

} // namespace velmora
