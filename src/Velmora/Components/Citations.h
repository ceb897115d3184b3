#pragma once

// Citations for QML: the numbers a reply cites, the quotes to show under it,
// and opening a source card's address (web addresses only).

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class Citations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The numbers between <sup> and </sup>, in order; null when there are none.
    Q_INVOKABLE QVariant citedQuoteNumbers(const QString &text) const;
    // The quotes ({num, url, title} objects) to show under a reply: those it
    // cites, in stored order and each once; all of them when it cites none.
    Q_INVOKABLE QVariantList citedQuotes(const QVariantList &quotes, const QString &text) const;
    Q_INVOKABLE QString titleLine(qint64 number, const QString &title) const;
    // Opens the address in the browser when it is an http or https URL; false
    // (and nothing happens) otherwise.
    Q_INVOKABLE bool open(const QString &address) const;
};

} // namespace velmora
