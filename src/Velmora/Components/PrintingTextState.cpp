/*
 * Keeps the text, streaming and in-view inputs and derives shown and caretVisible from them.
 * Setters that can change a derived value read it first and signal only if it differs afterwards.
 * The timer flips the phase, and restartBlink alone starts or stops it.
 */
#include "Velmora/Components/PrintingTextState.h"

namespace velmora {

PrintingTextState::PrintingTextState(QObject *parent) : QObject(parent)
{
    m_blink.setInterval(500);
    m_blink.setTimerType(Qt::PreciseTimer);
    connect(&m_blink, &QTimer::timeout, this, [this] { setPhase(!m_phaseVisible); });
}

void PrintingTextState::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    setHasText(!m_text.isEmpty());
}

void PrintingTextState::setHasText(bool hasText)
{
    // While streaming, shown is already true, so only hasTextChanged goes out.
    if (hasText == m_hasText)
        return;
    const bool wasShown = shown();
    m_hasText = hasText;
    Q_EMIT hasTextChanged();
    if (shown() != wasShown)
        Q_EMIT shownChanged();
}

void PrintingTextState::setStreaming(bool streaming)
{
    if (streaming == m_streaming)
        return;
    const bool wasShown = shown();
    const bool caretWas = caretVisible();
    m_streaming = streaming;
    // Done before the signals, so slots see the new phase and timer.
    restartBlink();
    Q_EMIT streamingChanged();
    if (shown() != wasShown)
        Q_EMIT shownChanged();
    if (caretVisible() != caretWas)
        Q_EMIT caretVisibleChanged();
}

// Sets the phase directly, not through setPhase, so the caller sends one caretVisibleChanged for
// the whole change.
void PrintingTextState::restartBlink()
{
    // Each start blinks afresh from the visible half.
    m_phaseVisible = true;
    if (m_streaming && m_inView)
        m_blink.start();
    else
        m_blink.stop();
}

void PrintingTextState::setInView(bool inView)
{
    if (inView == m_inView)
        return;
    // Leaving view in the hidden half resets the phase, so the caret can change while streaming
    // stays on.
    const bool caretWas = caretVisible();
    m_inView = inView;
    restartBlink();
    Q_EMIT inViewChanged();
    if (caretVisible() != caretWas)
        Q_EMIT caretVisibleChanged();
}

void PrintingTextState::setBlinkInterval(int ms)
{
    // An interval of 0 would fire on every pass of the event loop.
    if (ms == m_blink.interval() || ms <= 0)
        return;
    m_blink.setInterval(ms);
    Q_EMIT blinkIntervalChanged();
}

void PrintingTextState::setPhase(bool visible)
{
    if (visible == m_phaseVisible)
        return;
    m_phaseVisible = visible;
    if (m_streaming)
        Q_EMIT caretVisibleChanged();
}

} // namespace velmora
