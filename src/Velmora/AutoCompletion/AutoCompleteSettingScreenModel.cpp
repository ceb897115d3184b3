/*
 * Presents autocompletion settings to a page, reading through to the settings store rather than
 * keeping copies. Setters write only real changes, and the store's valueChanged comes back as the
 * one changed() signal that the page's properties share. The availability of the inline trigger is
 * the exception: an override for it is held in this object.
 */
#include "Velmora/AutoCompletion/AutoCompleteSettingScreenModel.h"

#include "Velmora/AutoCompletion/KeyboardEventListener.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Preferences/AutoCompleteEnterKey.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

namespace velmora {

AutoCompleteSettingScreenModel::AutoCompleteSettingScreenModel(QObject *parent)
    : AutoCompleteSettingScreenModel(sharedDefaults(), NotificationBus::shared(), parent)
{
}

AutoCompleteSettingScreenModel::AutoCompleteSettingScreenModel(SettingsStore &sharedDefaults, NotificationBus &bus,
                                                               QObject *parent)
    : QObject(parent), m_settings(sharedDefaults), m_bus(bus)
{
    // Catches writes made elsewhere as well as by the setters here. A new stored property must
    // have its key added to this list, or the page will not follow it.
    connect(&m_settings, &SettingsStore::valueChanged, this, [this](const QString &key) {
        for (StorageKey watched : {StorageKey::autoCompleteServiceEnabled, StorageKey::autoCompleteShortcutKey,
                                   StorageKey::saveMessagesInConversation})
            if (key == rawValue(watched))
                Q_EMIT changed();
    });
}

bool AutoCompleteSettingScreenModel::serviceEnabled() const
{
    return m_settings.boolValue(rawValue(StorageKey::autoCompleteServiceEnabled)).value_or(false);
}

void AutoCompleteSettingScreenModel::setServiceEnabled(bool enabled)
{
    // Compared with the effective value: an unset key reads as false, so switching off then writes
    // and announces nothing.
    if (enabled == serviceEnabled())
        return;
    // Stored before the bus signal, so a receiver that reads the setting finds the new value.
    m_settings.setValue(rawValue(StorageKey::autoCompleteServiceEnabled), enabled);
    Q_EMIT m_bus.autoCompleteServiceEnabledStatusDidChange();
}

QString AutoCompleteSettingScreenModel::shortcutKey() const
{
    return m_settings.string(StorageKey::autoCompleteShortcutKey).value_or(rawValue(AutoCompleteEnterKey::shiftEnter));
}

void AutoCompleteSettingScreenModel::setShortcutKey(const QString &value)
{
    // With nothing stored, choosing Shift + Enter writes nothing, since it is already the value
    // read.
    if (value != shortcutKey())
        m_settings.setValue(rawValue(StorageKey::autoCompleteShortcutKey), value);
}

bool AutoCompleteSettingScreenModel::saveMessagesInConversation() const
{
    return m_settings.boolValue(rawValue(StorageKey::saveMessagesInConversation)).value_or(false);
}

void AutoCompleteSettingScreenModel::setSaveMessagesInConversation(bool save)
{
    if (save != saveMessagesInConversation())
        m_settings.setValue(rawValue(StorageKey::saveMessagesInConversation), save);
}

QVariantList AutoCompleteSettingScreenModel::triggerOptions() const
{
    QVariantList options;
    for (AutoCompleteEnterKey key : allAutoCompleteEnterKeyCases)
        options.append(QVariantMap{{QStringLiteral("value"), rawValue(key)}, {QStringLiteral("label"), label(key)}});
    return options;
}

QString AutoCompleteSettingScreenModel::triggerLabel() const
{
    const std::optional<AutoCompleteEnterKey> key = autoCompleteEnterKeyFromRawValue(shortcutKey());
    // Text that names no known key gives an empty optional, which does not equal enter and so
    // falls to the Shift + Enter label.
    return label(key == AutoCompleteEnterKey::enter ? AutoCompleteEnterKey::enter : AutoCompleteEnterKey::shiftEnter);
}

bool AutoCompleteSettingScreenModel::inlineTriggerAvailable() const
{
    // The override wins once set; otherwise the session is asked on every read.
    return m_inlineTriggerAvailable.value_or(KeyboardEventListener::isInlineTriggerAvailable());
}

void AutoCompleteSettingScreenModel::setInlineTriggerAvailable(bool available)
{
    // An empty optional equals neither true nor false, so the first call stores its value and
    // signals even when it agrees with the session.
    if (m_inlineTriggerAvailable == available)
        return;
    m_inlineTriggerAvailable = available;
    Q_EMIT changed();
}

} // namespace velmora
