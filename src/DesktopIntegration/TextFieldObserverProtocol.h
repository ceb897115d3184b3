#pragma once

// What the suggestion window knows of the field it follows: the field's text as
// last seen, and a signal for each change. The accessibility observer
// (TextFieldObserver) is the one the application runs; a scripted stand-in
// derives from this class the same way (views and tests).
//
//     connect(observer, &TextFieldObserverProtocol::textDidChange, this, [](const QString &text) { ... });
//
// Writing inputText changes only this copy: nothing is emitted and nothing is
// written to the other application.

#include <QObject>
#include <QString>

namespace velmora {

class TextFieldObserverProtocol : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
public:
    using QObject::QObject;

    QString inputText() const { return m_inputText; }
    void setInputText(const QString &text)
    {
        if (text == m_inputText)
            return;
        m_inputText = text;
        Q_EMIT inputTextChanged();
    }

Q_SIGNALS:
    void inputTextChanged();
    // The new text, right after inputText became it; main thread, one per change, in order.
    void textDidChange(const QString &text);

private:
    QString m_inputText;
};

} // namespace velmora
