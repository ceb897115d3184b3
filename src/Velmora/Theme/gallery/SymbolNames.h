#pragma once

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace velmora::gallery {

// Every symbol of the icon catalogue, for the symbols page.
class SymbolNames : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList names READ names CONSTANT)
public:
    using QObject::QObject;
    static QStringList names();
};

} // namespace velmora::gallery
