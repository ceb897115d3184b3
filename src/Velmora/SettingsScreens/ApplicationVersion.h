#pragma once

// The running application's version as its About shows it: "Version 0.1.0
// (412)", the build number in brackets when the build has one.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace velmora {

class ApplicationVersion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    explicit ApplicationVersion(QObject *parent = nullptr);

    QString text() const { return m_text; }

    static QString text(const std::optional<QString> &version, const std::optional<QString> &build);

private:
    QString m_text;
};

} // namespace velmora
