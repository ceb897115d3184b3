/*
 * Turns key events passed in while recording into one stored combination. keyPressed follows
 * modifiers itself and leaves other keys to judgeKeyPress; keyReleased finds double taps. A result
 * from either goes to record, which stores it, ends recording and emits didChange. Outside
 * recording both handlers do nothing, so startRecording must come first.
 */
#include "Velmora/Components/KeyComboRecorder.h"

#include <QKeySequence>

namespace velmora {

namespace {

// AltGr and the lock keys give NoModifier, so they can't be tapped; judgeKeyPress ignores them.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
        return Qt::MetaModifier;
    default:
        return Qt::NoModifier;
    }
}

} // namespace

KeyComboRecorder::KeyComboRecorder(QObject *parent)
    : QObject(parent), m_clock([] { return std::chrono::steady_clock::now(); })
{
}

void KeyComboRecorder::setKeyCombo(const QString &text)
{
    // Compared after parsing, so a text that reads as the same combination emits nothing.
    auto combo = KeyCombo::fromText(text);
    if (combo == m_combo)
        return;
    m_combo = combo;
    Q_EMIT keyComboChanged();
    Q_EMIT displayChanged();
}

QString KeyComboRecorder::displayText() const
{
    if (m_recording) {
        if (m_held == Qt::NoModifier)
            return {};
        // The held modifiers, as they will lead the combination.
        QString text = QKeySequence(QKeyCombination(m_held, Qt::Key_A)).toString(QKeySequence::NativeText);
        // Key_A only completes the sequence: "Ctrl+Alt+A" loses its last character and shows as
        // "Ctrl+Alt+".
        text.chop(1);
        return text;
    }
    return m_combo ? m_combo->displayText() : QString();
}

void KeyComboRecorder::startRecording()
{
    if (m_recording)
        return;
    m_recording = true;
    m_held = {};
    // With no tap modifier set, the release of a modifier already down before recording is no tap.
    m_tapModifier = Qt::NoModifier;
    m_lastTapModifier = Qt::NoModifier;
    Q_EMIT displayChanged();
}

void KeyComboRecorder::stopRecording()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_held = {};
    Q_EMIT displayChanged();
}

void KeyComboRecorder::clear()
{
    m_recording = false;
    record(std::nullopt);
}

void KeyComboRecorder::record(std::optional<KeyCombo> combo)
{
    // Recording ends before the signals go out, so a slot reading displayText gets the
    // combination, not the held modifiers.
    m_recording = false;
    m_held = {};
    const bool changed = combo != m_combo;
    m_combo = combo;
    if (changed)
        Q_EMIT keyComboChanged();
    Q_EMIT displayChanged();
    // Sent even when the combination is the same as before.
    Q_EMIT didChange(keyCombo());
}

bool KeyComboRecorder::keyPressed(int key, int modifiers)
{
    if (!m_recording)
        return false;
    const auto mods = Qt::KeyboardModifiers(modifiers);
    if (const Qt::KeyboardModifier modifier = modifierOfKey(key); modifier != Qt::NoModifier) {
        // The pressed modifier is added in case modifiers doesn't hold it yet.
        m_held = mods | modifier;
        // A tap counts only when this modifier is the only key down.
        m_tapModifier = (m_held == modifier) ? modifier : Qt::NoModifier;
        m_tapClean = m_tapModifier != Qt::NoModifier;
        Q_EMIT displayChanged();
        return true;
    }
    // Another key breaks the pair: Ctrl, K, Ctrl is no double tap.
    m_tapClean = false;
    m_lastTapModifier = Qt::NoModifier;
    const KeyPressVerdict verdict = judgeKeyPress(key, mods);
    switch (verdict.meaning) {
    case KeyPressMeaning::ignore:
        return false;
    case KeyPressMeaning::cancel:
        stopRecording();
        return true;
    case KeyPressMeaning::clear:
        record(std::nullopt);
        return true;
    case KeyPressMeaning::reject:
        // The key is used up and recording goes on.
        return true;
    case KeyPressMeaning::accept:
        record(verdict.combo);
        return true;
    }
    return false;
}

void KeyComboRecorder::keyReleased(int key, int modifiers)
{
    if (!m_recording)
        return;
    const Qt::KeyboardModifier modifier = modifierOfKey(key);
    m_held = Qt::KeyboardModifiers(modifiers) & ~Qt::KeyboardModifiers(modifier);
    if (modifier != Qt::NoModifier && m_tapClean && modifier == m_tapModifier) {
        // Timed from release to release: taps at 1000 and 1350 ms record, while at 1000 and 1450
        // ms the second becomes the first of a new pair.
        const auto now = m_clock();
        if (m_lastTapModifier == modifier && now - m_lastTap <= doubleTapInterval) {
            record(KeyCombo::doubled(modifier));
            return;
        }
        m_lastTapModifier = modifier;
        m_lastTap = now;
    }
    m_tapClean = false;
    Q_EMIT displayChanged();
}

} // namespace velmora
