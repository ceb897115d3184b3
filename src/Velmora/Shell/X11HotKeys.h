#pragma once

#include "Velmora/Shell/HotKeyRegistry.h"

#include <QAbstractNativeEventFilter>
#include <QHash>

#include <cstdint>

struct xcb_connection_t;

namespace velmora {

// Hot keys as key grabs on the X11 root window.
class X11HotKeys final : public HotKeyRegistry, public QAbstractNativeEventFilter {
public:
    X11HotKeys();
    ~X11HotKeys() override;

    bool isAvailable() const override { return m_connection != nullptr; }
    bool registerHotKey(const QString &id, const KeyCombo &combo, std::function<void()> handler) override;
    void unregisterHotKey(const QString &id) override;
    bool isRegistered(const QString &id) const override { return m_grabs.contains(id); }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

    // The X keysym of a key name, 0 for none.
    static std::uint32_t keysym(const QString &keyName);
    // The X modifier mask of a combination's modifiers.
    static std::uint16_t modifierMask(int modifiers);

private:
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
        std::function<void()> handler;
    };
    void ungrab(const Grab &grab);

    xcb_connection_t *m_connection = nullptr;
    std::uint32_t m_root = 0;
    QHash<QString, Grab> m_grabs;
};

} // namespace velmora
