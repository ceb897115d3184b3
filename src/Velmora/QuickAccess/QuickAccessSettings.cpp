/*
 * Gives typed access to the quick-access shortcut, the disabled tabs and the tab order, all kept
 * in the shared settings store. Nothing read from the store is cached, so each getter parses the
 * stored string again. Setters emit willChange before they write, and changed follows from the
 * store's own signal. The overloads taking strings serve callers that know tabs by name, and they
 * tolerate unknown names.
 */
#include "Velmora/QuickAccess/QuickAccessSettings.h"

#include "Velmora/AutoCompletion/GlobalKeyEventListener.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace velmora {

namespace {

QStringList names(const QList<QuickAccessTab> &tabs)
{
    QStringList list;
    for (QuickAccessTab tab : tabs)
        list.append(QuickAccessTabs::rawValue(tab));
    return list;
}

} // namespace

QuickAccessSettings::QuickAccessSettings(SettingsStore &shared, QObject *parent) : QObject(parent), m_shared(shared)
{
    // The store reports every key by name, so the three that matter here are picked out. A change
    // that reaches the store without these setters can still raise changed, but not willChange.
    connect(&m_shared, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == rawValue(StorageKey::quickAccessShortcutKey) || key == rawValue(StorageKey::quickAccessDisabledTabs)
            || key == rawValue(StorageKey::quickAccessTabOrder))
            Q_EMIT changed();
    });
}

QuickAccessSettings &QuickAccessSettings::shared()
{
    // Allocated once and never deleted, so references to it stay valid until the process ends.
    static QuickAccessSettings *settings = new QuickAccessSettings(sharedDefaults());
    return *settings;
}

QuickAccessSettings *QuickAccessSettings::create(QQmlEngine *, QJSEngine *)
{
    QuickAccessSettings *settings = &shared();
    // Without this the QML engine could take ownership of the shared object and delete it while
    // C++ code still uses it.
    QQmlEngine::setObjectOwnership(settings, QQmlEngine::CppOwnership);
    return settings;
}

ShortcutKey QuickAccessSettings::defaultShortcutKey()
{
    KeyCombo combo;
    combo.key = QStringLiteral("space");
    combo.modifiers = KeyCombo::Command | KeyCombo::Option;
    return ShortcutKey::custom(combo);
}

// Falls back to the default both when nothing is stored and when the stored text cannot be parsed.
ShortcutKey QuickAccessSettings::shortcutKey() const
{
    const std::optional<QString> raw = m_shared.string(StorageKey::quickAccessShortcutKey);
    return raw ? ShortcutKey::fromRawValue(*raw).value_or(defaultShortcutKey()) : defaultShortcutKey();
}

void QuickAccessSettings::setShortcutKey(const ShortcutKey &key)
{
    Q_EMIT willChange();
    m_shared.set(key.rawValue(), StorageKey::quickAccessShortcutKey);
}

// Text that does not parse is ignored: the stored shortcut stays and no signal is sent.
void QuickAccessSettings::setShortcutKeyRawValue(const QString &raw)
{
    if (const std::optional<ShortcutKey> key = ShortcutKey::fromRawValue(raw))
        setShortcutKey(*key);
}

// A missing or unreadable list comes back empty, which means no tab is disabled, or that the tabs
// keep their built-in order.
QList<QuickAccessTab> QuickAccessSettings::tabs(StorageKey key) const
{
    const std::optional<QString> raw = m_shared.string(key);
    return raw ? QuickAccessTabs::listFromRawValue(*raw).value_or(QList<QuickAccessTab>()) : QList<QuickAccessTab>();
}

void QuickAccessSettings::storeTabs(StorageKey key, const QList<QuickAccessTab> &tabs)
{
    // Sent before the write, so a directly connected receiver still reads the old value; one that
    // needs the new value has to use a queued connection.
    Q_EMIT willChange();
    m_shared.set(QuickAccessTabs::listRawValue(tabs), key);
}

QList<QuickAccessTab> QuickAccessSettings::disabledTabs() const
{
    return tabs(StorageKey::quickAccessDisabledTabs);
}

void QuickAccessSettings::setDisabledTabs(const QList<QuickAccessTab> &tabs)
{
    storeTabs(StorageKey::quickAccessDisabledTabs, tabs);
}

QList<QuickAccessTab> QuickAccessSettings::tabOrder() const
{
    return tabs(StorageKey::quickAccessTabOrder);
}

void QuickAccessSettings::setTabOrder(const QList<QuickAccessTab> &tabs)
{
    storeTabs(StorageKey::quickAccessTabOrder, tabs);
}

// Tabs missing from the stored order come first, in built-in order, so a tab the order does not
// know still shows. With tabs A, B, C, D, order C, A and B disabled, the list grows from B, D to
// B, D, C, A and ends as D, C, A.
QList<QuickAccessTab> QuickAccessSettings::visibleTabs() const
{
    const QList<QuickAccessTab> order = tabOrder();
    const QList<QuickAccessTab> disabled = disabledTabs();
    QList<QuickAccessTab> visible;
    for (QuickAccessTab tab : QuickAccessTabs::allCases())
        if (!order.contains(tab))
            visible.append(tab);
    visible.append(order);
    visible.removeIf([&](QuickAccessTab tab) { return disabled.contains(tab); });
    return visible;
}

bool QuickAccessSettings::isTabEnabled(QuickAccessTab tab) const
{
    return !disabledTabs().contains(tab);
}

void QuickAccessSettings::setTab(QuickAccessTab tab, bool enabled)
{
    QList<QuickAccessTab> disabled = disabledTabs();
    // Equal values mean there is work to do: a tab in the disabled list is being enabled, or one
    // outside it is being disabled. Otherwise the tab is already in the wanted state, and
    // returning avoids a needless write and its signals.
    if (disabled.contains(tab) != enabled)
        return;
    if (enabled)
        disabled.removeAll(tab);
    else
        disabled.append(tab);
    setDisabledTabs(disabled);
}

QStringList QuickAccessSettings::visibleTabNames() const
{
    return names(visibleTabs());
}

QStringList QuickAccessSettings::disabledTabNames() const
{
    return names(disabledTabs());
}

bool QuickAccessSettings::shortcutAvailable() const
{
    const ShortcutKey key = shortcutKey();
    // With no shortcut chosen there is nothing that could fail, so it counts as available.
    if (key.kind() == ShortcutKey::Kind::none)
        return true;
    // An availability set through setShortcutAvailability wins over the general check; setting it
    // to nullopt brings the check back.
    return m_shortcutAvailable.value_or(GlobalKeyEventListener::isAvailable(key));
}

void QuickAccessSettings::setShortcutAvailability(std::optional<bool> available)
{
    m_shortcutAvailable = available;
    Q_EMIT changed();
}

QStringList QuickAccessSettings::allTabNames() const
{
    return names(QuickAccessTabs::allCases());
}

// An unknown tab name gives an empty string. Known titles are translated in the "QuickAccess"
// context.
QString QuickAccessSettings::tabTitle(const QString &tab) const
{
    const std::optional<QuickAccessTab> value = QuickAccessTabs::fromRawValue(tab);
    return value ? QCoreApplication::translate("QuickAccess", QuickAccessTabs::title(*value)) : QString();
}

QString QuickAccessSettings::tabIcon(const QString &tab) const
{
    const std::optional<QuickAccessTab> value = QuickAccessTabs::fromRawValue(tab);
    return value ? QuickAccessTabs::icon(*value) : QString();
}

QString QuickAccessSettings::tabPlaceholder(const QString &tab) const
{
    const std::optional<QuickAccessTab> value = QuickAccessTabs::fromRawValue(tab);
    return value ? QCoreApplication::translate("QuickAccess", QuickAccessTabs::placeholder(*value)) : QString();
}

// An unknown name reads as not enabled, though it is not in the disabled list either.
bool QuickAccessSettings::isTabEnabled(const QString &tab) const
{
    const std::optional<QuickAccessTab> value = QuickAccessTabs::fromRawValue(tab);
    return value && isTabEnabled(*value);
}

void QuickAccessSettings::setTab(const QString &tab, bool enabled)
{
    if (const std::optional<QuickAccessTab> value = QuickAccessTabs::fromRawValue(tab))
        setTab(*value, enabled);
}

} // namespace velmora
