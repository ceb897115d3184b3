/*
 * Turns keysyms and chords into key presses, either on the X server or through the portal's
 * keyboard; a null m_connection selects the portal. On X11, keyFor() looks for a keycode among the
 * spares already mapped, then in the keymap, and last remaps a spare. fake() then queues the XTest
 * event, and the method that called it flushes. m_mapped and m_spareOrder track which spare
 * carries which symbol, and a single-shot timer blanks the spares after a pause. A key from
 * keyDown() stays down until its HeldKey goes to keyUp().
 */
#include "DesktopIntegration/SyntheticKeyboard.h"

#include "DesktopIntegration/InjectedKeys.h"
#include "DesktopIntegration/RemoteDesktopKeyboard.h"
#include "DesktopIntegration/X11Display.h"

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace velmora {

namespace {

// Up to twelve missing symbols are mapped at once; a thirteenth takes over the keycode mapped
// longest ago. A crowded layout may leave fewer spares.
constexpr int kSpareCount = 12;

std::uint32_t modifierKeysym(KeyModifier modifier)
{
    switch (modifier) {
    case KeyModifier::Shift:
        return Keysym::Shift_L;
    case KeyModifier::Control:
        return Keysym::Control_L;
    case KeyModifier::Alt:
        return Keysym::Alt_L;
    case KeyModifier::Super:
        return Keysym::Super_L;
    }
    return 0;
}

// The order a chord's modifiers go down in (and up in reverse).
constexpr KeyModifier kChordModifiers[] = {KeyModifier::Control, KeyModifier::Alt, KeyModifier::Shift,
                                           KeyModifier::Super};

} // namespace

SyntheticKeyboard *SyntheticKeyboard::shared()
{
    // Readiness is asked on each call, so callers get null again if the portal's session stops
    // being ready.
    if (!X11Display::isX11Session()) {
        static std::unique_ptr<SyntheticKeyboard> portal(new SyntheticKeyboard);
        return RemoteDesktopKeyboard::shared().isReady() ? portal.get() : nullptr;
    }
    // Looked up once: a null result is kept for the rest of the run too.
    static std::unique_ptr<SyntheticKeyboard> keyboard = []() -> std::unique_ptr<SyntheticKeyboard> {
        X11Display *display = X11Display::shared();
        if (!display)
            return nullptr;
        // This reply belongs to the connection's cache and must not be freed.
        const xcb_query_extension_reply_t *xtest = xcb_get_extension_data(display->connection(), &xcb_test_id);
        if (!xtest || !xtest->present)
            return nullptr;
        return std::unique_ptr<SyntheticKeyboard>(new SyntheticKeyboard(display->connection(), display->root()));
    }();
    return keyboard.get();
}

SyntheticKeyboard::SyntheticKeyboard(xcb_connection_t *connection, std::uint32_t root)
    : m_connection(connection), m_root(root)
{
    // The symbol table has to exist before loadKeymap(), which looks up Shift in it.
    m_symbols = xcb_key_symbols_alloc(connection);
    loadKeymap();
    m_releaseTimer.setSingleShot(true);
    m_releaseTimer.setInterval(1000);
    QObject::connect(&m_releaseTimer, &QTimer::timeout, [this] { releaseSpares(); });
}

SyntheticKeyboard::SyntheticKeyboard() = default;

SyntheticKeyboard::~SyntheticKeyboard()
{
    if (m_symbols)
        xcb_key_symbols_free(m_symbols);
}

// Finds the row width, the spare keycodes and the Shift key. If the server returns no mapping, the
// width and m_shiftKeycode stay 0, and keyFor() can then serve only first-level symbols.
void SyntheticKeyboard::loadKeymap()
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, xcb_keycode_t(first), std::uint8_t(count)), nullptr);
    if (!mapping)
        return;
    m_keysymsPerKeycode = mapping->keysyms_per_keycode;
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
    if (m_spares.empty()) {
        // Empty keycodes at the top of the range are the least likely to be in use.
        for (int i = count - 1; i >= 0 && int(m_spares.size()) < kSpareCount; --i) {
            // The reply is a flat table, one row of m_keysymsPerKeycode symbols per keycode: with
            // 7 to a row, keycode first + 2 owns entries 14 to 20.
            const bool empty = std::all_of(syms + i * m_keysymsPerKeycode, syms + (i + 1) * m_keysymsPerKeycode,
                                           [](xcb_keysym_t s) { return s == 0; });
            if (empty && first + i > 8)
                m_spares.push_back(std::uint8_t(first + i));
        }
        m_spareOrder = m_spares;
    }
    std::free(mapping);
    xcb_keycode_t *shift = xcb_key_symbols_get_keycode(m_symbols, Keysym::Shift_L);
    m_shiftKeycode = shift ? shift[0] : 0;
    std::free(shift);
}

// Drains the waiting events so the next lookup sees the current keymap. The 0x7f mask drops the
// bit that marks events sent by another client.
void SyntheticKeyboard::readEvents()
{
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_MAPPING_NOTIFY) {
            xcb_refresh_keyboard_mapping(m_symbols, reinterpret_cast<xcb_mapping_notify_event_t *>(event));
        }
        std::free(event);
    }
}

// On a US layout 'a' is found on level 0 and comes back without Shift, while 'A' is found on level
// 1 of the same keycode and comes back with withShift set.
std::optional<SyntheticKeyboard::HeldKey> SyntheticKeyboard::keyFor(std::uint32_t keysym)
{
    readEvents();
    if (auto it = m_mapped.find(keysym); it != m_mapped.end())
        return HeldKey{it->second, false};
    xcb_keycode_t *codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    std::optional<HeldKey> found;
    for (xcb_keycode_t *code = codes; code && *code; ++code) {
        // The symbol table may still show what a spare carried earlier; m_mapped alone decides
        // what it carries now.
        if (std::find(m_spares.begin(), m_spares.end(), *code) != m_spares.end())
            continue;
        for (int level = 0; level < 2 && !found; ++level)
            if (xcb_key_symbols_get_keysym(m_symbols, *code, level) == keysym)
                found = HeldKey{*code, level == 1};
        if (found)
            break;
    }
    std::free(codes);
    // Without a known Shift keycode, a second-level symbol falls through to a spare, which needs
    // no Shift.
    if (found && (!found->withShift || m_shiftKeycode))
        return found;
    if (auto spare = spareFor(keysym))
        return HeldKey{*spare, false};
    return std::nullopt;
}

std::optional<std::uint8_t> SyntheticKeyboard::spareFor(std::uint32_t keysym)
{
    if (m_spareOrder.empty() || m_keysymsPerKeycode == 0)
        return std::nullopt;
    // The spare mapped longest ago: the application that read its last key has
    // long since fetched the keymap that came with it.
    const std::uint8_t keycode = m_spareOrder.front();
    m_spareOrder.erase(m_spareOrder.begin());
    m_spareOrder.push_back(keycode);
    // Drops the symbol this keycode carried before. A stale entry would make keyFor() return the
    // keycode for the old symbol while it types the new one.
    for (auto it = m_mapped.begin(); it != m_mapped.end(); ++it) {
        if (it->second == keycode) {
            m_mapped.erase(it);
            break;
        }
    }
    // The same symbol fills each level, so the result does not depend on Shift.
    std::vector<xcb_keysym_t> symbols(m_keysymsPerKeycode, keysym);
    // The request is queued ahead of the key event on the same connection, so the server remaps
    // the keycode before it is pressed.
    xcb_change_keyboard_mapping(m_connection, 1, keycode, m_keysymsPerKeycode, symbols.data());
    m_mapped[keysym] = keycode;
    m_releaseTimer.start();
    return keycode;
}

// Writes rows of zeros over the mapped spares. m_spareOrder keeps its rotation, and the next
// missing symbol is mapped afresh.
void SyntheticKeyboard::releaseSpares()
{
    if (m_mapped.empty() || m_keysymsPerKeycode == 0)
        return;
    std::vector<xcb_keysym_t> none(m_keysymsPerKeycode, 0);
    for (const auto &[keysym, keycode] : m_mapped)
        xcb_change_keyboard_mapping(m_connection, 1, keycode, m_keysymsPerKeycode, none.data());
    m_mapped.clear();
    xcb_flush(m_connection);
}

void SyntheticKeyboard::fake(std::uint8_t keycode, bool pressed)
{
    // Announced before the event is queued, so the listener already expects it when it arrives.
    InjectedKeys::shared().expect(keycode, pressed);
    xcb_test_fake_input(m_connection, pressed ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, m_root, 0,
                        0, 0);
}

std::optional<SyntheticKeyboard::HeldKey> SyntheticKeyboard::keyDown(std::uint32_t keysym)
{
    if (!m_connection) {
        RemoteDesktopKeyboard::shared().key(keysym, true);
        // The keysym is what keyUp() needs to release this key; the keycode means nothing here.
        return HeldKey{0, false, keysym};
    }
    const std::optional<HeldKey> key = keyFor(keysym);
    if (!key)
        return std::nullopt;
    if (key->withShift)
        fake(m_shiftKeycode, true);
    fake(key->keycode, true);
    // spareFor() starts the timer only for a new mapping. Pressing a spare already mapped must
    // also postpone the release, or its symbol could vanish during steady typing.
    if (std::find(m_spares.begin(), m_spares.end(), key->keycode) != m_spares.end())
        m_releaseTimer.start();
    xcb_flush(m_connection);
    return key;
}

void SyntheticKeyboard::keyUp(const HeldKey &key)
{
    if (!m_connection) {
        RemoteDesktopKeyboard::shared().key(key.keysym, false);
        return;
    }
    // Released in the reverse order of keyDown(): the key first, then Shift.
    fake(key.keycode, false);
    if (key.withShift)
        fake(m_shiftKeycode, false);
    xcb_flush(m_connection);
}

bool SyntheticKeyboard::tap(const KeyChord &chord)
{
    if (!m_connection) {
        RemoteDesktopKeyboard &portal = RemoteDesktopKeyboard::shared();
        std::vector<std::uint32_t> held;
        for (KeyModifier modifier : kChordModifiers)
            if (chord.modifiers & modifier)
                held.push_back(modifierKeysym(modifier));
        for (std::uint32_t modifier : held)
            portal.key(modifier, true);
        // The compositor types exactly the keysym, taking Shift off for a
        // lower-case letter: with Shift, the letter's upper-case keysym.
        const std::uint32_t keysym = (chord.modifiers & KeyModifier::Shift) && chord.keysym >= 'a' && chord.keysym <= 'z'
                                         ? chord.keysym - 'a' + 'A'
                                         : chord.keysym;
        // Control+Shift+v goes out as Control, Shift, then 'V' (118 - 97 + 65 = 86); other symbols
        // pass unchanged.
        portal.key(keysym, true);
        portal.key(keysym, false);
        for (auto it = held.rbegin(); it != held.rend(); ++it)
            portal.key(*it, false);
        // Says only that the session is ready now; key() reports no result for the single keys.
        return portal.isReady();
    }
    // The keycodes are all looked up before the first press, so a missing one returns false with
    // no modifier left down.
    std::vector<HeldKey> modifiers;
    for (KeyModifier modifier : kChordModifiers) {
        if (!(chord.modifiers & modifier))
            continue;
        const std::optional<HeldKey> key = keyFor(modifierKeysym(modifier));
        if (!key)
            return false;
        modifiers.push_back(*key);
    }
    std::optional<HeldKey> key = keyFor(chord.keysym);
    if (!key)
        return false;
    for (const HeldKey &modifier : modifiers)
        fake(modifier.keycode, true);
    // A symbol on the second level needs Shift, unless the chord holds it already.
    const bool addShift = key->withShift && !(chord.modifiers & KeyModifier::Shift);
    if (addShift)
        fake(m_shiftKeycode, true);
    fake(key->keycode, true);
    fake(key->keycode, false);
    if (addShift)
        fake(m_shiftKeycode, false);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        fake(it->keycode, false);
    xcb_flush(m_connection);
    return true;
}

// Taps VoidSymbol, taking a spare if the layout has no key for it. The portal's keyboard presses
// nothing and gets false.
bool SyntheticKeyboard::tapInertKey()
{
    if (!m_connection)
        return false;
    const std::optional<HeldKey> key = keyDown(Keysym::VoidSymbol);
    if (!key)
        return false;
    keyUp(*key);
    return true;
}

void SyntheticKeyboard::flush()
{
    if (m_connection)
        xcb_flush(m_connection);
}

} // namespace velmora
