/*
 * Sorts one key press into a verdict by a chain of tests where the first match decides: keys that
 * can't be recorded, bare keys that steer the recorder, the need for a modifier, and last whether
 * KeyCombo can hold the key. Nothing is kept between calls.
 */
#include "Velmora/Components/KeyPress.h"

namespace velmora {

namespace {

const Qt::KeyboardModifiers shortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyPressVerdict judgeKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // The keypad flag stays for fromKeyPress but counts as no modifier below, so Delete on the
    // keypad still clears.
    modifiers &= Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier | Qt::KeypadModifier;
    if (key == 0 || key == Qt::Key_unknown || isModifierKey(key))
        return {KeyPressMeaning::ignore, std::nullopt};
    // Only for bare keys: Ctrl+Delete skips this block and can become a shortcut.
    if ((modifiers & ~Qt::KeyboardModifiers(Qt::KeypadModifier)) == Qt::NoModifier) {
        if (key == Qt::Key_Escape)
            return {KeyPressMeaning::cancel, std::nullopt};
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            return {KeyPressMeaning::clear, std::nullopt};
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return {KeyPressMeaning::ignore, std::nullopt};
    }
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    // F5 alone and Ctrl+Shift+K pass; Shift+K is rejected.
    if (!functionKey && !(modifiers & shortcutModifiers))
        return {KeyPressMeaning::reject, std::nullopt};
    auto combo = KeyCombo::fromKeyPress(key, modifiers);
    if (!combo)
        return {KeyPressMeaning::reject, std::nullopt};
    return {KeyPressMeaning::accept, combo};
}

} // namespace velmora
