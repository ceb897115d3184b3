#pragma once

// The restorable state of one window: a few small strings and flags the input
// bar's controls keep per window (their last search, thinking and tool choice),
// under the raw values of UserPreferencesKey. Nothing of it goes into a
// defaults suite: each window id has its own keys, and a window reopened with
// the same id finds them again.
//
//     SceneStorage scene(&store, QStringLiteral("main"));
//     scene.setValue(UserPreferencesKey::lastSelectedSearchEnabled, true);
//
// Without a store the values live as long as the object (a window that is
// never restored, and tests).

#include "Velmora/Preferences/UserPreferencesKey.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariant>

namespace velmora {

class SettingsStore;

class SceneStorage : public QObject {
    Q_OBJECT

public:
    explicit SceneStorage(SettingsStore *store = nullptr, QString windowId = QStringLiteral("main"),
                          QObject *parent = nullptr);

    // The storage of a window of this application, kept in the suite
    // "sceneState" next to the defaults suites; one object per id.
    static SceneStorage &forWindow(const QString &windowId);

    const QString &windowId() const { return m_windowId; }

    QString text(UserPreferencesKey key, const QString &fallback = QString()) const;
    bool flag(UserPreferencesKey key, bool fallback = false) const;
    void setValue(UserPreferencesKey key, const QVariant &value);

Q_SIGNALS:
    void valueChanged(velmora::UserPreferencesKey key);

private:
    QVariant value(UserPreferencesKey key) const;
    QString storeKey(UserPreferencesKey key) const;

    SettingsStore *m_store;
    QString m_windowId;
    QHash<int, QVariant> m_memory;
};

} // namespace velmora
