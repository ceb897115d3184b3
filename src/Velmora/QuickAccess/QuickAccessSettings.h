#pragma once

// The user's settings of the quick-access panel, in the shared suite: the
// shortcut that calls it up (Ctrl+Alt+Space until the user picks another,
// "none" included, which no common application uses), the tabs switched off and a
// stored tab order, from which the tabs the panel shows follow. A value that
// cannot be read gives that property's default. Main thread only.
//
// willChange() comes before every write made through this object (none for a
// setTab that changes nothing); changed() after any change of the three keys
// in the suite, whoever wrote it.

#include "Velmora/AutoCompletion/ShortcutKey.h"
#include "Velmora/QuickAccess/QuickAccessTab.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace velmora {

class SettingsStore;

class QuickAccessSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The shortcut's raw value ("none", "rightCtrl", {"custom":...}).
    Q_PROPERTY(QString shortcutKey READ shortcutKeyRawValue WRITE setShortcutKeyRawValue NOTIFY changed)
    // Raw values of the tabs shown, in order.
    Q_PROPERTY(QStringList visibleTabs READ visibleTabNames NOTIFY changed)
    Q_PROPERTY(QStringList disabledTabs READ disabledTabNames NOTIFY changed)
    // Raw values of the four tabs in their natural order.
    Q_PROPERTY(QStringList allTabs READ allTabNames CONSTANT)
    // Whether this session can hear the stored shortcut (not a modifier key
    // alone under Wayland, nothing without a portal there).
    Q_PROPERTY(bool shortcutAvailable READ shortcutAvailable NOTIFY changed)

public:
    explicit QuickAccessSettings(SettingsStore &shared, QObject *parent = nullptr);

    // Over the application's shared suite, made on first use.
    static QuickAccessSettings &shared();
    static QuickAccessSettings *create(QQmlEngine *, QJSEngine *);

    // Ctrl+Alt+Space.
    static ShortcutKey defaultShortcutKey();
    ShortcutKey shortcutKey() const;
    void setShortcutKey(const ShortcutKey &key);
    QList<QuickAccessTab> disabledTabs() const;
    void setDisabledTabs(const QList<QuickAccessTab> &tabs);
    QList<QuickAccessTab> tabOrder() const;
    void setTabOrder(const QList<QuickAccessTab> &tabs);

    // The tabs of the natural order that tabOrder leaves out, then tabOrder as
    // stored, without the disabled ones.
    QList<QuickAccessTab> visibleTabs() const;
    bool isTabEnabled(QuickAccessTab tab) const;
    // Switching on removes every occurrence from disabledTabs, switching off
    // appends it; a tab already in that state is left alone, unannounced.
    void setTab(QuickAccessTab tab, bool enabled);

    QString shortcutKeyRawValue() const { return shortcutKey().rawValue(); }
    // A raw value that names no shortcut is ignored.
    void setShortcutKeyRawValue(const QString &raw);
    QStringList visibleTabNames() const;
    QStringList disabledTabNames() const;
    QStringList allTabNames() const;
    Q_INVOKABLE bool isTabEnabled(const QString &tab) const;
    Q_INVOKABLE void setTab(const QString &tab, bool enabled);
    bool shortcutAvailable() const;
    // Previews show the page as it looks in a session of their choosing.
    void setShortcutAvailability(std::optional<bool> available);
    // A tab's label, symbol and input placeholder, translated.
    Q_INVOKABLE QString tabTitle(const QString &tab) const;
    Q_INVOKABLE QString tabIcon(const QString &tab) const;
    Q_INVOKABLE QString tabPlaceholder(const QString &tab) const;

Q_SIGNALS:
    void willChange();
    void changed();

private:
    QList<QuickAccessTab> tabs(StorageKey key) const;
    void storeTabs(StorageKey key, const QList<QuickAccessTab> &tabs);

    SettingsStore &m_shared;
    std::optional<bool> m_shortcutAvailable;
};

} // namespace velmora
