/*
 * Keeps small per-window values, either in a settings store or, without one, in m_memory. Reads
 * and writes both go through value(), which picks the backend, and storeKey() separates the
 * windows within a shared store. Listeners hear of a change only after it is stored.
 */
#include "Velmora/ChatInputBar/SceneStorage.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <map>
#include <memory>

namespace velmora {

SceneStorage::SceneStorage(SettingsStore *store, QString windowId, QObject *parent)
    : QObject(parent), m_store(store), m_windowId(std::move(windowId))
{
}

SceneStorage &SceneStorage::forWindow(const QString &windowId)
{
    // Like the defaults suites, these live until the process ends.
    SettingsStore *store = &sceneStateDefaults();
    static auto *scenes = new std::map<QString, std::unique_ptr<SceneStorage>>();
    auto &scene = (*scenes)[windowId];
    if (!scene)
        scene = std::make_unique<SceneStorage>(store, windowId);
    return *scene;
}

QString SceneStorage::storeKey(UserPreferencesKey key) const
{
    // For the window "main" the key is "main/" followed by the raw value.
    return m_windowId + QLatin1Char('/') + rawValue(key);
}

QVariant SceneStorage::value(UserPreferencesKey key) const
{
    if (m_store)
        return m_store->object(storeKey(key));
    return m_memory.value(int(key));
}

QString SceneStorage::text(UserPreferencesKey key, const QString &fallback) const
{
    const QVariant stored = value(key);
    // The type must match exactly: a missing value or a stored number gives the fallback, not
    // converted text.
    return stored.typeId() == QMetaType::QString ? stored.toString() : fallback;
}

bool SceneStorage::flag(UserPreferencesKey key, bool fallback) const
{
    const QVariant stored = value(key);
    return stored.typeId() == QMetaType::Bool ? stored.toBool() : fallback;
}

void SceneStorage::setValue(UserPreferencesKey key, const QVariant &value)
{
    // A key never set differs from false, so a first false is still stored and announced.
    if (this->value(key) == value)
        return;
    if (m_store)
        m_store->setValue(storeKey(key), value);
    else
        m_memory.insert(int(key), value);
    Q_EMIT valueChanged(key);
}

} // namespace velmora
