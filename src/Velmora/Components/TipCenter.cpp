/*
 * Keeps one closed flag per tip in a settings store and signals when a tip is closed.
 */
#include "Velmora/Components/TipCenter.h"

#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

namespace velmora {

TipCenter::TipCenter(QObject *parent) : TipCenter(standardDefaults(), parent) {}

TipCenter::TipCenter(SettingsStore &store, QObject *parent) : QObject(parent), m_store(store) {}

bool TipCenter::shouldShow(const QString &tipId) const
{
    // A flag that was never stored counts as not closed; an empty id never shows.
    return !tipId.isEmpty() && !m_store.boolValue(storeKey(tipId)).value_or(false);
}

void TipCenter::invalidate(const QString &tipId)
{
    // Closing a tip again neither writes nor signals.
    if (!shouldShow(tipId))
        return;
    m_store.setValue(storeKey(tipId), true);
    Q_EMIT changed();
}

} // namespace velmora
