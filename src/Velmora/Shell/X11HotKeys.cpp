/*
 * Grabs key combinations on the X11 root window and runs a stored handler when one is pressed; on
 * a Qt platform other than xcb, a registry that refuses every registration takes its place.
 * Registering turns the key name into a keysym, then a keycode, grabs that once per lock state and
 * stores it under its id. Presses come back through the native event filter, which compares them
 * with the stored grabs and queues the matching handler.
 */
#include "Velmora/Shell/X11HotKeys.h"

#include "DesktopIntegration/KeyChord.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>

namespace velmora {

namespace {

// The lock states a grab must cover, so the combination works with Caps Lock
// and Num Lock on.
constexpr std::uint16_t kLockMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

class UnavailableHotKeys final : public HotKeyRegistry {
public:
    bool isAvailable() const override { return false; }
    bool registerHotKey(const QString &, const KeyCombo &, std::function<void()>) override { return false; }
    void unregisterHotKey(const QString &) override {}
    bool isRegistered(const QString &) const override { return false; }
};

} // namespace

std::unique_ptr<HotKeyRegistry> HotKeyRegistry::forSession()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        return std::make_unique<X11HotKeys>();
    return std::make_unique<UnavailableHotKeys>();
}

X11HotKeys::X11HotKeys()
{
    // The application object must exist first. Without it or its X connection m_connection stays
    // null, and registering then fails.
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return;
    m_connection = x11->connection();
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    // Grabs go on the first screen's root only.
    m_root = xcb_setup_roots_iterator(setup).data->root;
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11HotKeys::~X11HotKeys()
{
    if (!m_connection)
        return;
    for (const Grab &grab : std::as_const(m_grabs))
        ungrab(grab);
    // xcb buffers the ungrab requests; the flush sends them now.
    xcb_flush(m_connection);
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::uint32_t X11HotKeys::keysym(const QString &name)
{
    return Keysym::fromKeyName(name);
}

// Command maps to Ctrl and Control to Mod4, so Command with Shift gives 4 | 1 = 5.
std::uint16_t X11HotKeys::modifierMask(int modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & KeyCombo::Command)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & KeyCombo::Shift)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & KeyCombo::Option)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & KeyCombo::Control)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

bool X11HotKeys::registerHotKey(const QString &id, const KeyCombo &combo, std::function<void()> handler)
{
    // An id already in use is refused, not replaced; unregister it first.
    if (!m_connection || m_grabs.contains(id) || combo.doubledModifiers)
        return false;
    const std::uint32_t sym = keysym(combo.key);
    if (!sym)
        return false;
    xcb_key_symbols_t *symbols = xcb_key_symbols_alloc(m_connection);
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(symbols, sym);
    // The first keycode that produces the keysym is used. The list ends in 0, so an empty list and
    // a null one both give 0.
    const std::uint8_t keycode = codes ? codes[0] : 0;
    std::free(codes);
    xcb_key_symbols_free(symbols);
    if (!keycode)
        return false; // the keyboard has no such key

    Grab grab{keycode, modifierMask(combo.modifiers), std::move(handler)};
    bool refused = false;
    // A grab matches the modifier state exactly, so each lock state needs its own: mask 5 is
    // grabbed as 5, 7, 21 and 23.
    for (std::uint16_t lock : kLockMasks) {
        const xcb_void_cookie_t cookie =
            xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers | lock, keycode, XCB_GRAB_MODE_ASYNC,
                                 XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            refused = true; // another program holds it
            std::free(error);
        }
    }
    // All or nothing: after one refusal the masks already grabbed are given back, or the
    // combination would work under some lock states only.
    if (refused) {
        ungrab(grab);
        xcb_flush(m_connection);
        return false;
    }
    m_grabs.insert(id, std::move(grab));
    return true;
}

void X11HotKeys::ungrab(const Grab &grab)
{
    for (std::uint16_t lock : kLockMasks)
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers | lock);
}

void X11HotKeys::unregisterHotKey(const QString &id)
{
    const auto it = m_grabs.find(id);
    if (it == m_grabs.end())
        return;
    ungrab(*it);
    xcb_flush(m_connection);
    m_grabs.erase(it);
}

bool X11HotKeys::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t" || m_grabs.isEmpty())
        return false;
    auto *event = static_cast<xcb_generic_event_t *>(message);
    // The top bit marks events made with SendEvent; it is masked off to compare the type alone.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto *press = reinterpret_cast<xcb_key_press_event_t *>(event);
    // Removes the lock bits and the mouse button bits above the low eight, so 21 (Ctrl, Shift, Num
    // Lock) becomes 5 and equals the stored mask.
    const std::uint16_t state = press->state & ~(XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2) & 0xff;
    for (const Grab &grab : std::as_const(m_grabs)) {
        if (grab.keycode == press->detail && grab.modifiers == state) {
            // The handler may change the registry; run a copy after this event.
            QMetaObject::invokeMethod(QCoreApplication::instance(), grab.handler, Qt::QueuedConnection);
            // True keeps Qt from processing the press further.
            return true;
        }
    }
    return false;
}

} // namespace velmora
