#pragma once

// The state of the shortcut recorder: the combination it shows, whether it is
// recording, and the keys it is given while recording. A recorded or cleared
// combination is announced through didChange (the combination's text form,
// KeyCombo::text(), empty for none); setting keyCombo from outside announces
// nothing.
//
// A modifier pressed and released twice within `doubleTapInterval` with no
// other key between records that doubled modifier.

#include "Velmora/Components/KeyPress.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>

namespace velmora {

class KeyComboRecorder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString keyCombo READ keyCombo WRITE setKeyCombo NOTIFY keyComboChanged)
    Q_PROPERTY(QString displayText READ displayText NOTIFY displayChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY displayChanged)
    Q_PROPERTY(bool showsClearButton READ showsClearButton NOTIFY displayChanged)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::milliseconds doubleTapInterval{400};

    explicit KeyComboRecorder(QObject *parent = nullptr);

    QString keyCombo() const { return m_combo ? m_combo->text() : QString(); }
    void setKeyCombo(const QString &text);
    // The recorded combination, the modifiers held while recording, or empty.
    QString displayText() const;
    bool recording() const { return m_recording; }
    bool showsClearButton() const { return m_combo.has_value() && !m_recording; }

    Q_INVOKABLE void startRecording();
    Q_INVOKABLE void stopRecording();
    Q_INVOKABLE void clear();
    // Returns whether the recorder used the key.
    Q_INVOKABLE bool keyPressed(int key, int modifiers);
    Q_INVOKABLE void keyReleased(int key, int modifiers);

    void setClock(Clock clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void keyComboChanged();
    void displayChanged();
    void didChange(const QString &keyCombo);

private:
    void record(std::optional<KeyCombo> combo);

    std::optional<KeyCombo> m_combo;
    bool m_recording = false;
    Qt::KeyboardModifiers m_held;
    Qt::KeyboardModifier m_tapModifier = Qt::NoModifier;
    bool m_tapClean = false;
    std::chrono::steady_clock::time_point m_lastTap{};
    Qt::KeyboardModifier m_lastTapModifier = Qt::NoModifier;
    Clock m_clock;
};

} // namespace velmora
