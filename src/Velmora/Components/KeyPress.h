#pragma once

// What a key press means to the shortcut recorder.

#include "Velmora/AppShell/KeyCombo.h"

#include <optional>

namespace velmora {

enum class KeyPressMeaning {
    ignore,  // a modifier alone (recording goes on), or a key the recorder leaves to others
    cancel,  // Escape: stop recording, keep the combination
    clear,   // Backspace or Delete: no shortcut
    reject,  // a key that needs a modifier to be a shortcut, or a key with no name
    accept,  // a shortcut
};

struct KeyPressVerdict {
    KeyPressMeaning meaning = KeyPressMeaning::ignore;
    std::optional<KeyCombo> combo;
};

// A combination is accepted when it holds Ctrl, Alt or Super (Shift may come
// along), or when its key is a function key (F1 ... F20, with or without
// modifiers). Shift alone with a letter would take the letter from typing,
// so it is refused; so are keys with no stored name.
KeyPressVerdict judgeKeyPress(int key, Qt::KeyboardModifiers modifiers);

} // namespace velmora
