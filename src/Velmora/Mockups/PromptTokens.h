#pragma once

// The token buttons of the prompt editor: each appends its token to the end
// of the prompt with one space before and one after it, whatever the prompt
// ends with and wherever the caret is.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora::mockups {

class PromptTokens : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PromptTokens(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE static QString appended(const QString &prompt, const QString &token)
    {
        return prompt + QLatin1Char(' ') + token + QLatin1Char(' ');
    }
};

} // namespace velmora::mockups
