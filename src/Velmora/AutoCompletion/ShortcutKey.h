#pragma once

// A shortcut the user chooses for a system-wide feature (dictation, the quick
// access panel): one right-hand modifier key (or fn) pressed alone, or a key
// combination. Stored as its raw value: "none", "rightCommand", "rightShift",
// "rightOption", "rightCtrl", "fn", or for a combination the JSON text
// {"custom":{"doubledModifiers":false,"key":"k","modifiers":4352}} (the stored
// form of KeyCombo, keys sorted, so equal combinations give equal texts).
// Equality is equality of raw values.
//
// On Linux Command is Ctrl, Option is Alt and Control is Super: rightCommand is
// the right Ctrl key, rightOption the right Alt (or AltGr) key, rightCtrl the
// right Super key. fn is seen only where the keyboard reports it.
//
//     const ShortcutKey key = ShortcutKey::fromRawValue(stored).value_or(ShortcutKey::rightOption);
//     GlobalKeyEventListener listener(key, [&](const KeyEvent &event) {
//         if (key.isPressed(event).value_or(event.pressed)) ...   // press; else release
//     });

#include "DesktopIntegration/KeyChord.h"
#include "Velmora/AppShell/KeyCombo.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

class ShortcutKey {
public:
    enum class Kind { none, rightCommand, rightShift, rightOption, rightCtrl, fn, custom };

    ShortcutKey(Kind kind = Kind::none) : m_kind(kind == Kind::custom ? Kind::none : kind) {}
    static ShortcutKey custom(const KeyCombo &combo);

    static const ShortcutKey none;
    static const ShortcutKey rightCommand;
    static const ShortcutKey rightShift;
    static const ShortcutKey rightOption;
    static const ShortcutKey rightCtrl;
    static const ShortcutKey fn;

    Kind kind() const { return m_kind; }
    // The combination of a custom shortcut.
    const std::optional<KeyCombo> &combo() const { return m_combo; }

    QString rawValue() const;
    static std::optional<ShortcutKey> fromRawValue(const QString &rawValue);
    // "None", "Right Ctrl", ..., "Custom".
    QString title() const;

    // The single-key shortcuts in the order they are offered.
    static QList<ShortcutKey> modifierKeys();
    bool isModifierKey() const;

    // For a modifier shortcut: whether the event (one of its key's own) is its
    // press; nothing for none and custom (read event.pressed there).
    std::optional<bool> isPressed(const KeyEvent &event) const;

    // What the key listener watches for: the keysyms of a modifier shortcut's
    // key, the chord of a combination.
    QList<std::uint32_t> modifierKeysyms() const;
    std::optional<KeyChord> chord() const;

    friend bool operator==(const ShortcutKey &a, const ShortcutKey &b) { return a.rawValue() == b.rawValue(); }

private:
    Kind m_kind = Kind::none;
    std::optional<KeyCombo> m_combo;
};

// The chord of a stored combination: its key's keysym with Command as Ctrl,
// Option as Alt and Control as Super; none for a doubled modifier or an
// unknown key.
std::optional<KeyChord> chordOf(const KeyCombo &combo);

} // namespace velmora
