#pragma once

// Which one-time tips the user has closed. A tip shows until the user closes
// it; closed, it never shows again (kept in the standard settings suite).

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class SettingsStore;

class TipCenter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit TipCenter(QObject *parent = nullptr);
    // Over another store (tests).
    explicit TipCenter(SettingsStore &store, QObject *parent = nullptr);

    Q_INVOKABLE bool shouldShow(const QString &tipId) const;
    Q_INVOKABLE void invalidate(const QString &tipId);

    static QString storeKey(const QString &tipId) { return QStringLiteral("tip.") + tipId + QStringLiteral(".closed"); }

Q_SIGNALS:
    void changed();

private:
    SettingsStore &m_store;
};

} // namespace velmora
