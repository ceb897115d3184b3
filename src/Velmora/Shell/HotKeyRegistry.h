#pragma once

// System-wide key combinations. On X11 a combination is grabbed on the root
// window (with every Caps Lock and Num Lock state), so it reaches us whatever
// application has the focus; another program's grab makes the registration
// fail. Wayland offers no such grab: there the registry says it is unavailable.

#include "Velmora/AppShell/KeyCombo.h"

#include <QString>

#include <functional>
#include <memory>

namespace velmora {

class HotKeyRegistry {
public:
    virtual ~HotKeyRegistry() = default;
    virtual bool isAvailable() const = 0;
    // False when the id is taken, the combination cannot be grabbed, or hot
    // keys are unavailable.
    virtual bool registerHotKey(const QString &id, const KeyCombo &combo, std::function<void()> handler) = 0;
    // Releases the combination of id; nothing happens for an unknown id.
    virtual void unregisterHotKey(const QString &id) = 0;
    virtual bool isRegistered(const QString &id) const = 0;

    // The registry of this session: X11 grabs, or an unavailable one.
    static std::unique_ptr<HotKeyRegistry> forSession();
};

} // namespace velmora
