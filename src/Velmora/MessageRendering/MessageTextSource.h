#pragma once

// The text of a stored message as a model hands it to the views that render
// it. A streaming reply grows many times a second; handing it down through
// QML string properties would copy the whole text into the script heap at
// every step (and collect it again), so the model sets it here and a
// MessageBlockModel follows it in C++.
//
// Main thread.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class MessageTextSource : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A model gives it")
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    using QObject::QObject;

    const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        Q_EMIT textChanged();
    }

Q_SIGNALS:
    void textChanged();

private:
    QString m_text;
};

} // namespace velmora
