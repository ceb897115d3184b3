#pragma once

// The autocompletion settings page: the on/off switch (each change announced
// with autoCompleteServiceEnabledStatusDidChange, so the service follows it at
// once), the inline trigger key, whether conversation commands store their
// messages, and the help lines. Every value lives in the shared settings suite.

#include <QObject>
#include <QVariantList>

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class NotificationBus;
class SettingsStore;

class AutoCompleteSettingScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool serviceEnabled READ serviceEnabled WRITE setServiceEnabled NOTIFY changed)
    Q_PROPERTY(QString shortcutKey READ shortcutKey WRITE setShortcutKey NOTIFY changed)
    Q_PROPERTY(bool saveMessagesInConversation READ saveMessagesInConversation WRITE setSaveMessagesInConversation
                   NOTIFY changed)
    // [{value, label}] of the trigger keys, in their order.
    Q_PROPERTY(QVariantList triggerOptions READ triggerOptions CONSTANT)
    // The stored trigger's label ("Shift + Enter" unless "enter" is stored).
    Q_PROPERTY(QString triggerLabel READ triggerLabel NOTIFY changed)
    // Whether this session lets the inline trigger be heard (not on Wayland).
    Q_PROPERTY(bool inlineTriggerAvailable READ inlineTriggerAvailable WRITE setInlineTriggerAvailable NOTIFY changed)

public:
    explicit AutoCompleteSettingScreenModel(QObject *parent = nullptr);
    AutoCompleteSettingScreenModel(SettingsStore &sharedDefaults, NotificationBus &bus, QObject *parent = nullptr);

    bool serviceEnabled() const;
    void setServiceEnabled(bool enabled);
    QString shortcutKey() const;
    void setShortcutKey(const QString &rawValue);
    bool saveMessagesInConversation() const;
    void setSaveMessagesInConversation(bool save);
    QVariantList triggerOptions() const;
    QString triggerLabel() const;
    bool inlineTriggerAvailable() const;
    // Previews show the page as it looks in a session of their choosing.
    void setInlineTriggerAvailable(bool available);

Q_SIGNALS:
    void changed();

private:
    SettingsStore &m_settings;
    NotificationBus &m_bus;
    std::optional<bool> m_inlineTriggerAvailable;
};

} // namespace velmora
