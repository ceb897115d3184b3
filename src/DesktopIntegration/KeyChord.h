#pragma once

// Keys as the passive key listener reports them, and combinations to match
// them against. Keys are X keysyms of the key's first level (a letter key is
// its lower-case letter whatever the Shift state), so a combination matches
// on any keyboard layout that has the key. Modifiers are the four this system
// tells apart; Command of the stored combinations is Ctrl, Option is Alt and
// Control is Super (see KeyCombo).

#include <QFlags>
#include <QString>

#include <cstdint>
#include <optional>

namespace velmora {

enum class KeyModifier : std::uint8_t { Shift = 1, Control = 2, Alt = 4, Super = 8 };
Q_DECLARE_FLAGS(KeyModifiers, KeyModifier)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyModifiers)

// Keysyms this system names.
namespace Keysym {
constexpr std::uint32_t Return = 0xff0d;
constexpr std::uint32_t KP_Enter = 0xff8d;
constexpr std::uint32_t Escape = 0xff1b;
constexpr std::uint32_t BackSpace = 0xff08;
constexpr std::uint32_t Tab = 0xff09;
constexpr std::uint32_t Shift_L = 0xffe1;
constexpr std::uint32_t Shift_R = 0xffe2;
constexpr std::uint32_t Control_L = 0xffe3;
constexpr std::uint32_t Control_R = 0xffe4;
constexpr std::uint32_t Meta_L = 0xffe7;
constexpr std::uint32_t Meta_R = 0xffe8;
constexpr std::uint32_t Alt_L = 0xffe9;
constexpr std::uint32_t Alt_R = 0xffea;
constexpr std::uint32_t Super_L = 0xffeb;
constexpr std::uint32_t Super_R = 0xffec;
constexpr std::uint32_t ISO_Level3_Shift = 0xfe03;
constexpr std::uint32_t VoidSymbol = 0xffffff; // a key that stands for nothing
// The keysym of a Unicode scalar (Latin-1 keysyms are the code points).
std::uint32_t fromUnicode(char32_t scalar);
// The modifier a modifier key stands for; none for other keys.
std::optional<KeyModifier> modifierOf(std::uint32_t keysym);
// The keysym of a key name of the stored combinations ("a", "return",
// "keypadEnter", "f5", ...); 0 for an unknown name.
std::uint32_t fromKeyName(const QString &name);
} // namespace Keysym

// One event of the passive key listener.
struct KeyEvent {
    std::uint32_t keysym = 0;  // the key's first-level keysym
    std::uint8_t keycode = 0;
    bool pressed = true;       // false: released
    bool isRepeat = false;     // a press of a key that is already down
    KeyModifiers modifiers;    // modifier keys held besides this key
};

// A key with its modifiers, for example Ctrl+Alt+G.
struct KeyChord {
    std::uint32_t keysym = 0;
    KeyModifiers modifiers;

    // The event's key and exactly these modifiers.
    bool matches(const KeyEvent &event) const { return event.keysym == keysym && event.modifiers == modifiers; }
    // The event's key with at least these modifiers.
    bool matchesHolding(const KeyEvent &event) const
    {
        return event.keysym == keysym && (event.modifiers & modifiers) == modifiers;
    }
    // "CTRL+ALT+g": the trigger form of the shortcuts portal.
    QString portalTrigger() const;
    friend bool operator==(const KeyChord &, const KeyChord &) = default;
};

} // namespace velmora
