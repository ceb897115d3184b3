#pragma once

// Synthesized key events on the X server (XTest): the key of a keysym in the
// current keymap, with Shift when the symbol sits on its second level, or a
// spare keycode mapped to the symbol for a character the layout lacks (an
// emoji, "é" on a US layout). Spare keycodes are mapped back to nothing once
// typing has paused for a second. Every event is announced to the key listener
// as our own, so it never triggers our shortcuts.
//
//     if (SyntheticKeyboard *keyboard = SyntheticKeyboard::shared())
//         keyboard->tap(KeyChord{'v', KeyModifier::Control});   // paste
//
// Without an X11 session (Wayland) the keys go through the desktop portal's
// remote desktop keyboard (RemoteDesktopKeyboard), by keysym, once the user
// let Velmora use it; shared() is null until then, and on X11 without the
// XTEST extension. Main thread.

#include "DesktopIntegration/KeyChord.h"

#include <QTimer>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct xcb_connection_t;
typedef struct _XCBKeySymbols xcb_key_symbols_t;

namespace velmora {

class SyntheticKeyboard {
public:
    // A key held down by keyDown(), to be released by keyUp().
    struct HeldKey {
        std::uint8_t keycode = 0;
        bool withShift = false;
        std::uint32_t keysym = 0; // the portal's keyboard presses keysyms
    };

    static SyntheticKeyboard *shared();
    ~SyntheticKeyboard();
    SyntheticKeyboard(const SyntheticKeyboard &) = delete;
    SyntheticKeyboard &operator=(const SyntheticKeyboard &) = delete;

    // Presses the key of keysym (and Shift when needed); none when no key can
    // be made to type it.
    std::optional<HeldKey> keyDown(std::uint32_t keysym);
    void keyUp(const HeldKey &key);
    // Modifiers down, the key down and up, modifiers up.
    bool tap(const KeyChord &chord);
    // Sends what is queued to the server now.
    void flush();

private:
    SyntheticKeyboard(xcb_connection_t *connection, std::uint32_t root);
    SyntheticKeyboard(); // the portal's keyboard
    void readEvents();
    void loadKeymap();
    std::optional<HeldKey> keyFor(std::uint32_t keysym);
    std::optional<std::uint8_t> spareFor(std::uint32_t keysym);
    void fake(std::uint8_t keycode, bool pressed);
    void releaseSpares();

    xcb_connection_t *m_connection = nullptr; // none: the portal's keyboard
    std::uint32_t m_root = 0;
    xcb_key_symbols_t *m_symbols = nullptr;
    std::uint8_t m_keysymsPerKeycode = 0;
    std::uint8_t m_shiftKeycode = 0;
    std::vector<std::uint8_t> m_spares;              // keycodes the layout leaves empty
    std::map<std::uint32_t, std::uint8_t> m_mapped;  // keysym -> spare keycode now carrying it
    std::vector<std::uint8_t> m_spareOrder;          // least recently mapped first
    QTimer m_releaseTimer;
};

} // namespace velmora
