#pragma once

// The keyboard layout of a Wayland session, as the compositor hands it to its
// clients: which characters keys can type there. The desktop portal's keyboard
// (RemoteDesktopKeyboard) presses keysyms, and the compositor finds them in
// this layout: a character the layout has no key for (an emoji, "ü" on a US
// layout, CJK) is dropped. A connection of our own to the compositor holds a
// keyboard of its own, which gets the keymap (and every change of it).
// Internal to DesktopIntegration; main thread.

#include <QStringView>

#include <memory>

namespace velmora {

class WaylandKeymap {
public:
    // None outside a Wayland session, or when the compositor sends no keymap.
    static WaylandKeymap *shared();
    ~WaylandKeymap();

    // Whether a key of the first layout types scalar, alone or with Shift.
    bool types(char32_t scalar) const;
    // Whether every character of text can be typed (line breaks and tabs are keys too).
    bool typesAll(QStringView text) const;

    struct Data;

private:
    WaylandKeymap();
    std::unique_ptr<Data> d;
};

} // namespace velmora
