/*
 * Converts shortcuts to text and back, and judges which key presses may become one. A combo is
 * either a doubled modifier, written like "Double+Ctrl", or one key with its modifiers, written by
 * QKeySequence. toString() and fromString() share the portable form, while displayText() uses the
 * native one. Only an accept verdict from judgeKeyPress() carries a combo.
 */
#include "Velmora/Components/KeyCombo.h"

#include <QKeySequence>

namespace velmora {

namespace {

const Qt::KeyboardModifiers shortcutModifiers = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

QString modifierName(Qt::KeyboardModifier modifier)
{
    switch (modifier) {
    case Qt::ControlModifier:
        return QStringLiteral("Ctrl");
    case Qt::AltModifier:
        return QStringLiteral("Alt");
    case Qt::ShiftModifier:
        return QStringLiteral("Shift");
    case Qt::MetaModifier:
        return QStringLiteral("Meta");
    default:
        return {};
    }
}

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

QString KeyCombo::toString() const
{
    if (isDoubledModifier())
        return QStringLiteral("Double+") + modifierName(doubledModifier);
    if (key == 0)
        return {};
    return QKeySequence(combination()).toString(QKeySequence::PortableText);
}

std::optional<KeyCombo> KeyCombo::fromString(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.startsWith(QLatin1String("Double+"))) {
        // Skips the 7 characters of "Double+": "Double+Alt" leaves "Alt", which must match a
        // modifier's name exactly.
        const QString name = text.mid(7);
        for (auto modifier : {Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier, Qt::MetaModifier}) {
            if (modifierName(modifier) == name)
                return KeyCombo{{}, 0, modifier};
        }
        return std::nullopt;
    }
    const QKeySequence sequence = QKeySequence::fromString(text, QKeySequence::PortableText);
    // A combo holds one chord, so "Ctrl+K, Ctrl+C", which parses as two, is refused.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown)
        return std::nullopt;
    const QKeyCombination c = sequence[0];
    return KeyCombo{c.keyboardModifiers(), int(c.key()), Qt::NoModifier};
}

QString KeyCombo::displayText() const
{
    if (isDoubledModifier()) {
        const QString name = modifierName(doubledModifier);
        return name + QLatin1Char(' ') + name;
    }
    if (key == 0)
        return {};
    return QKeySequence(combination()).toString(QKeySequence::NativeText);
}

KeyPressVerdict judgeKeyPress(int key, Qt::KeyboardModifiers modifiers)
{
    // Drops flags such as the keypad's, which would make a bare key fail the NoModifier test
    // below.
    modifiers &= Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    if (key == 0 || key == Qt::Key_unknown || isModifierKey(key))
        return {KeyPressMeaning::ignore, std::nullopt};
    // These keys are special only when bare: Ctrl+Delete goes on and can be accepted.
    if (modifiers == Qt::NoModifier) {
        if (key == Qt::Key_Escape)
            return {KeyPressMeaning::cancel, std::nullopt};
        if (key == Qt::Key_Backspace || key == Qt::Key_Delete)
            return {KeyPressMeaning::clear, std::nullopt};
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            return {KeyPressMeaning::ignore, std::nullopt};
    }
    const bool functionKey = key >= Qt::Key_F1 && key <= Qt::Key_F35;
    // Shift alone is not enough: Shift+A is rejected, Ctrl+Shift+A passes, and F5 needs no
    // modifier.
    if (!functionKey && !(modifiers & shortcutModifiers))
        return {KeyPressMeaning::reject, std::nullopt};
    KeyCombo combo{modifiers, key, Qt::NoModifier};
    // A key with no portable text is refused, as toString() would give an empty string, which
    // fromString() reads as no combo.
    if (QKeySequence(combo.combination()).toString(QKeySequence::PortableText).isEmpty())
        return {KeyPressMeaning::reject, std::nullopt};
    return {KeyPressMeaning::accept, combo};
}

} // namespace velmora
