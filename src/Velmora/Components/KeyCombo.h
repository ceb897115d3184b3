#pragma once

// A key combination for a global shortcut: a key with modifiers, or a
// modifier pressed twice in a row. Its text form ("Ctrl+Alt+K",
// "Double+Ctrl") is what settings store; an empty text is no shortcut.

#include <QKeyCombination>
#include <QString>

#include <optional>

namespace velmora {

struct KeyCombo {
    Qt::KeyboardModifiers modifiers;
    int key = 0; // a Qt::Key; 0 for a doubled modifier
    Qt::KeyboardModifier doubledModifier = Qt::NoModifier;

    bool isDoubledModifier() const { return doubledModifier != Qt::NoModifier; }
    QKeyCombination combination() const { return QKeyCombination(modifiers, Qt::Key(key)); }

    // "Ctrl+Alt+K", "Double+Ctrl".
    QString toString() const;
    static std::optional<KeyCombo> fromString(const QString &text);
    // As the user reads it: "Ctrl+Alt+K", "Ctrl Ctrl".
    QString displayText() const;

    friend bool operator==(const KeyCombo &, const KeyCombo &) = default;
};

// What a key press means to a recorder.
enum class KeyPressMeaning {
    ignore,  // a modifier alone (recording goes on), or a key the recorder leaves to others
    cancel,  // Escape: stop recording, keep the combination
    clear,   // Backspace or Delete: no shortcut
    reject,  // a key that needs a modifier to be a shortcut
    accept,  // a shortcut
};

struct KeyPressVerdict {
    KeyPressMeaning meaning = KeyPressMeaning::ignore;
    std::optional<KeyCombo> combo;
};

// A combination is accepted when it holds Ctrl, Alt or Super (Shift may come
// along), or when its key is a function key (F1 ... F35, with or without
// modifiers). Shift alone with a letter would take the letter from typing,
// so it is refused; so are keys with no name.
KeyPressVerdict judgeKeyPress(int key, Qt::KeyboardModifiers modifiers);

} // namespace velmora
