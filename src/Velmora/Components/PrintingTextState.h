#pragma once

// The state of a streaming text with its blinking caret: whether anything is
// shown, and whether the caret is in its visible half. While streaming, the
// caret blinks every half second, starting visible whenever streaming starts;
// when streaming ends it is hidden at once. An empty text that is not
// streaming shows nothing. The blink runs only while the text is in view: a
// text hidden (its row scrolled away, its window closed) keeps no timer, and
// blinks afresh from the visible half when it is shown again.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class PrintingTextState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Whether there is a text, for a view that keeps its text elsewhere
    // (setting text sets it too).
    Q_PROPERTY(bool hasText READ hasText WRITE setHasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool streaming READ streaming WRITE setStreaming NOTIFY streamingChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool caretVisible READ caretVisible NOTIFY caretVisibleChanged)
    Q_PROPERTY(int blinkInterval READ blinkInterval WRITE setBlinkInterval NOTIFY blinkIntervalChanged)
    Q_PROPERTY(bool inView READ inView WRITE setInView NOTIFY inViewChanged)

public:
    explicit PrintingTextState(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool streaming() const { return m_streaming; }
    void setStreaming(bool streaming);
    bool hasText() const { return m_hasText; }
    void setHasText(bool hasText);
    bool shown() const { return m_hasText || m_streaming; }
    bool caretVisible() const { return m_streaming && m_phaseVisible; }
    int blinkInterval() const { return m_blink.interval(); }
    void setBlinkInterval(int ms);
    bool inView() const { return m_inView; }
    void setInView(bool inView);
    // The blink timer runs (streaming and in view).
    bool blinking() const { return m_blink.isActive(); }

Q_SIGNALS:
    void textChanged();
    void hasTextChanged();
    void streamingChanged();
    void shownChanged();
    void caretVisibleChanged();
    void blinkIntervalChanged();
    void inViewChanged();

private:
    void setPhase(bool visible);
    void restartBlink();

    QString m_text;
    bool m_hasText = false;
    bool m_streaming = false;
    bool m_phaseVisible = true;
    bool m_inView = true;
    QTimer m_blink;
};

} // namespace velmora
