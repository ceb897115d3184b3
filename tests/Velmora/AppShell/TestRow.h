#pragma once

#include <QObject>
#include <QString>

namespace velmora::test {

// A sender with a signal of each shape the stream bridge takes.
class TestRow : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void changed();
    void renamed(const QString &title);
};

} // namespace velmora::test
