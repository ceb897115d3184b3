#pragma once

// The typing of the keyboard-extension demo: each tick types the next word
// (and a space) into the mock field and keeps the spinner turning; the tick
// after the last word stops the spinner and asks for the reset, which empties
// the field for the next round. Ticks between the end and the reset change
// nothing. The page drives it with one repeating timer and one reset timer,
// both running only while the page is in view.

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmora::tour {

class KeyboardDemoModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList words READ words WRITE setWords NOTIFY wordsChanged)
    Q_PROPERTY(int counter READ counter NOTIFY changed)
    Q_PROPERTY(QString displayedText READ displayedText NOTIFY changed)
    Q_PROPERTY(bool isShowLoading READ isShowLoading NOTIFY changed)
    // The sentence is complete and the reset is due.
    Q_PROPERTY(bool waitingForReset READ waitingForReset NOTIFY changed)

public:
    explicit KeyboardDemoModel(QObject *parent = nullptr);

    static QStringList defaultWords();

    const QStringList &words() const { return m_words; }
    void setWords(const QStringList &words);
    int counter() const { return m_counter; }
    const QString &displayedText() const { return m_displayedText; }
    bool isShowLoading() const { return m_isShowLoading; }
    bool waitingForReset() const { return m_counter > m_words.size(); }

    // One step; true when it finished the sentence and the reset should be scheduled.
    Q_INVOKABLE bool tick();
    // Empties the field and starts the sentence again; the spinner stays as it is.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void wordsChanged();
    void changed();

private:
    QStringList m_words;
    int m_counter = 0;
    QString m_displayedText;
    bool m_isShowLoading = false;
};

} // namespace velmora::tour
