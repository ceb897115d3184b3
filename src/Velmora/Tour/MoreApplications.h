#pragma once

// The maker's other applications, read from a list among the application's
// resources (":/velmora/more-applications.json", which ships empty): an array
// of {"icon", "name", "summary", "url"}. Only entries with a name and an https
// address are kept, and only icons among the resources; a list that cannot be
// read is an empty list.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace velmora::tour {

class MoreApplications : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY entriesChanged)
    // Maps with "icon", "name", "summary" and "url".
    Q_PROPERTY(QVariantList entries READ entries NOTIFY entriesChanged)

public:
    explicit MoreApplications(QObject *parent = nullptr);

    const QString &source() const { return m_source; }
    void setSource(const QString &source);
    const QVariantList &entries() const { return m_entries; }

    static QVariantList decode(const QByteArray &json);

Q_SIGNALS:
    void entriesChanged();

private:
    void load();

    QString m_source = QStringLiteral(":/velmora/more-applications.json");
    QVariantList m_entries;
};

} // namespace velmora::tour
