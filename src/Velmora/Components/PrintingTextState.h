#pragma once

// The state of a streaming text with its blinking caret: whether anything is
// shown, and whether the caret is in its visible half. While streaming, the
// caret blinks every half second, starting visible whenever streaming starts;
// when streaming ends it is hidden at once. An empty text that is not
// streaming shows nothing.

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class PrintingTextState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(bool streaming READ streaming WRITE setStreaming NOTIFY streamingChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(bool caretVisible READ caretVisible NOTIFY caretVisibleChanged)
    Q_PROPERTY(int blinkInterval READ blinkInterval WRITE setBlinkInterval NOTIFY blinkIntervalChanged)

public:
    explicit PrintingTextState(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    bool streaming() const { return m_streaming; }
    void setStreaming(bool streaming);
    bool shown() const { return !m_text.isEmpty() || m_streaming; }
    bool caretVisible() const { return m_streaming && m_phaseVisible; }
    int blinkInterval() const { return m_blink.interval(); }
    void setBlinkInterval(int ms);

Q_SIGNALS:
    void textChanged();
    void streamingChanged();
    void shownChanged();
    void caretVisibleChanged();
    void blinkIntervalChanged();

private:
    void setPhase(bool visible);

    QString m_text;
    bool m_streaming = false;
    bool m_phaseVisible = true;
    QTimer m_blink;
};

} // namespace velmora
