#pragma once

// Binds one property of an observable object to one key of a defaults suite.
// It keeps no copy: every read goes to the suite and every assignment writes
// at once, so a value changed in the suite by other code is returned by the
// next read. The owning object tells its observers:
//
//     Q_PROPERTY(Tab selectedTab READ selectedTab WRITE setSelectedTab NOTIFY selectedTabChanged)
//     Tab selectedTab() const { return m_selectedTab.value(); }
//     void setSelectedTab(Tab tab) { if (m_selectedTab.setValue(tab)) Q_EMIT selectedTabChanged(); }
//     SettingsBacked<Tab> m_selectedTab{Tab::ask, QStringLiteral("quickAccessSelectedTab")};

#include "Velmora/Preferences/SettingsStorable.h"
#include "Velmora/Preferences/SharedDefaults.h"

namespace velmora {

template<typename T>
class SettingsBacked {
public:
    // store: the suite; the standard suite when null.
    SettingsBacked(T defaultValue, QString key, SettingsStore *store = nullptr)
        : m_key(std::move(key)), m_defaultValue(std::move(defaultValue)), m_store(store ? store : &standardDefaults())
    {
    }

    const QString &key() const { return m_key; }
    const T &defaultValue() const { return m_defaultValue; }
    SettingsStore &store() const { return *m_store; }

    // The stored value, or the default while nothing readable is stored.
    T value() const
    {
        if (auto stored = SettingsStorable<T>::read(*m_store, m_key))
            return T(*stored);
        return m_defaultValue;
    }

    // Writes value; true when the value read back differs from the one before,
    // which is when the owner tells its observers (once).
    bool setValue(const T &value)
    {
        const T before = this->value();
        SettingsStorable<T>::write(value, *m_store, m_key);
        return !(this->value() == before);
    }

private:
    QString m_key;
    T m_defaultValue;
    SettingsStore *m_store;
};

} // namespace velmora
