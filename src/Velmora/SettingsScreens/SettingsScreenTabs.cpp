/*
 * Drives the settings window's tab bar from one constant table and holds the selected tab. The
 * selection changes through setSelectedTab(), called directly or by handleUpdate() when a request
 * arrives on the notification bus. Sandbox and time zone are fixed at construction and decide
 * which tabs are listed and how tall the General page is.
 */
#include "Velmora/SettingsScreens/SettingsScreenTabs.h"

#include "Velmora/AppShell/PlatformHelpers.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Preferences/ApplicationFacts.h"

namespace velmora {

namespace {

struct TabInfo {
    SettingsScreenTabs::SettingsTab tab;
    // Source text, not a translation: tabs() looks it up on each call, since the table is built
    // before a translator can be installed.
    const char *label;
    const char *icon;   // image asset name
    const char *screen; // the page's type name
};

// The order of the tab bar.
// The labels are filed under the class's own context, the one its tr() asks.
const TabInfo kTabs[] = {
    {SettingsScreenTabs::SettingsTab::general, QT_TRANSLATE_NOOP("velmora::SettingsScreenTabs", "General"),
     "settingsGeneral", "GeneralSettingsScreen"},
    {SettingsScreenTabs::SettingsTab::subscription, QT_TRANSLATE_NOOP("velmora::SettingsScreenTabs", "Subscription"),
     "settingsSubscription", "CloudUsageScreen"},
    {SettingsScreenTabs::SettingsTab::menubar, QT_TRANSLATE_NOOP("velmora::SettingsScreenTabs", "Menubar"),
     "settingsMenubar", "MenubarSettingsScreen"},
    {SettingsScreenTabs::SettingsTab::tts, QT_TRANSLATE_NOOP("velmora::SettingsScreenTabs", "Azure TTS"),
     "settingsAzure", "AzureTTSSettingScreen"},
    {SettingsScreenTabs::SettingsTab::autoComplete, QT_TRANSLATE_NOOP("velmora::SettingsScreenTabs", "Keyboard"),
     "settingsKeyboard", "AutoCompleteSettingScreen"},
    {SettingsScreenTabs::SettingsTab::integrations, QT_TRANSLATE_NOOP("velmora::SettingsScreenTabs", "Providers"),
     "settingsProviders", "SettingsProviderView"},
    {SettingsScreenTabs::SettingsTab::mcp, QT_TRANSLATE_NOOP("velmora::SettingsScreenTabs", "MCP"), "settingsProviders",
     "MCPSettingsScreen"},
};

} // namespace

SettingsScreenTabs::SettingsScreenTabs(QObject *parent)
    : SettingsScreenTabs(&NotificationBus::shared(), isSandboxed(), isInChinaTimeZone(), parent)
{
}

SettingsScreenTabs::SettingsScreenTabs(NotificationBus *bus, bool sandboxed, bool chinaTimeZone, QObject *parent)
    : QObject(parent), m_sandboxed(sandboxed), m_chinaTimeZone(chinaTimeZone)
{
    // Without a bus the tabs work, but nothing outside can switch them.
    if (bus)
        connect(bus, &NotificationBus::updateSettingsTab, this, &SettingsScreenTabs::handleUpdate);
}

void SettingsScreenTabs::setSelectedTab(SettingsTab tab)
{
    // Choosing the current tab again is silent, which also ends any loop between the page's
    // binding and this setter.
    if (m_selected == tab)
        return;
    m_selected = tab;
    Q_EMIT selectedTabChanged();
}

QVariantList SettingsScreenTabs::tabs() const
{
    QVariantList rows;
    for (const TabInfo &info : kTabs) {
        // A sandboxed application gets six rows instead of seven; the others keep their order.
        if (info.tab == SettingsTab::autoComplete && m_sandboxed)
            continue;
        // The tab is stored as the enum type itself, not as a number, the same type that
        // handleUpdate() demands.
        rows.append(QVariantMap{{QStringLiteral("tab"), QVariant::fromValue(info.tab)},
                                {QStringLiteral("label"), tr(info.label)},
                                {QStringLiteral("icon"), QString::fromLatin1(info.icon)},
                                {QStringLiteral("screen"), QString::fromLatin1(info.screen)}});
    }
    return rows;
}

QSize SettingsScreenTabs::contentSize(SettingsTab tab, bool chinaTimeZone)
{
    // There is no default case, so a compiler that checks enum switches can warn when a new tab
    // has no size. The return after the switch serves values outside the enum.
    switch (tab) {
    case SettingsTab::integrations:
    case SettingsTab::mcp: return {700, 600};
    // 120 taller in the time zones where the General page shows its network section.
    case SettingsTab::general: return {600, chinaTimeZone ? 600 : 480};
    case SettingsTab::autoComplete: return {600, 550};
    case SettingsTab::subscription:
    case SettingsTab::menubar:
    case SettingsTab::tts: return {600, 480};
    }
    return {600, 480};
}

void SettingsScreenTabs::handleUpdate(const QVariant &details)
{
    // The type must match exactly; nothing is converted, so a QVariantHash is ignored too.
    if (details.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = details.toMap();
    const QMetaType ours = QMetaType::fromType<SettingsTab>();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Compared by exact type: a plain number or the text "mcp" under "tab" is refused,
        // although a QVariant might convert it.
        if (it.value().metaType() != ours)
            return; // one foreign entry spoils the whole request
    }
    const auto found = map.constFind(QStringLiteral("tab"));
    // An empty map passes the loop above and stops here.
    if (found == map.cend())
        return;
    setSelectedTab(found->value<SettingsTab>());
}

} // namespace velmora
