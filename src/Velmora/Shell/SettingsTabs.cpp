/*
 * Keeps a fixed table of the settings pages and the name of the selected one, and answers from
 * these two what the sidebar, the title and the screen directory ask. Requests from windows and
 * from the bus go through setSelectedTab(), the user's picks through choose(); both end in
 * select(), which checks the name against the table and the sandbox and signals a real change. The
 * stored request and its flag link the two paths, so that a late announcement does not undo a
 * newer pick.
 */
#include "Velmora/Shell/SettingsTabs.h"

#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Preferences/ApplicationFacts.h"

namespace velmora {

namespace {

struct Row {
    const char *tab;
    // Source text; rows() and title() translate it when they are asked.
    const char *label;
    const char *symbol;
    // Fixed text, empty for none. A hidden page does not shift the others: Menubar stays on Ctrl+8
    // when Keyboard is not offered.
    const char *shortcut;
    const char *group;
    const char *screen;
};

// The order of the window's sidebar.
// The labels are filed under the class's own context, the one its tr() asks.
constexpr Row kRows[] = {
    {"general", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "General"), "gearshape", "Ctrl+1", "",
     "GeneralSettingsScreen"},
    {"mlx", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Local Models"), "cpu", "Ctrl+2", "", "LocalModelSettingScreen"},
    {"providers", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Providers"), "server.rack", "Ctrl+3", "",
     "ProvidersListSettingsScreen"},
    {"mcp", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "MCP"), "puzzlepiece", "Ctrl+4", "", "MCPSettingsScreen"},
    {"voiceInput", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Voice Input"), "mic", "Ctrl+5", "gap",
     "VoiceInputSettingsScreen"},
    {"quickAccess", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Quick Access"), "sparkle.magnifyingglass", "Ctrl+6", "",
     "QuickAccessSettingsScreen"},
    {"speech", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Speech"),
     "speaker.wave.2.fill", "", "", "SpeechSettingsScreen"},
    {"translation", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Translation"),
     "translate", "", "", "TranslationSettingsScreen"},
    {"autoComplete", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Keyboard"), "keyboard", "Ctrl+7", "",
     "AutoCompleteSettingScreen"},
    {"menubar", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Menubar"), "menubar.rectangle", "Ctrl+8", "",
     "MenubarSettingsScreen"},
    {"subscription", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Subscription"), "person.icloud", "", "Cloud",
     "CloudUsageScreen"},
    {"usages", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Usages"),
     "chart.bar", "", "Cloud", "CloudRecentChargesScreen"},
    {"tts", QT_TRANSLATE_NOOP("velmora::SettingsTabs", "Azure TTS"),
     "speaker.wave.2", "", "Cloud", "AzureTTSSettingScreen"},
};

// Null for an unknown name, which select() turns into a refusal. The pointer leads into the static
// table, so it stays valid.
const Row *find(const QString &tab)
{
    for (const Row &row : kRows)
        if (tab == QLatin1String(row.tab))
            return &row;
    return nullptr;
}

} // namespace

SettingsTabs::SettingsTabs(QObject *parent) : SettingsTabs(NotificationBus::shared(), isSandboxed(), parent) {}

SettingsTabs::SettingsTabs(NotificationBus &bus, bool sandboxed, QObject *parent)
    : QObject(parent), m_sandboxed(sandboxed)
{
    // After a window opened on "providers" and the user chose "mcp", a late "providers" is
    // dropped, while "speech" differs from the stored request and is applied.
    connect(&bus, &NotificationBus::updateSettingsTab, this, [this](const QVariant &tab) {
        if (tab.typeId() != QMetaType::QString)
            return;
        // The window opened on that page already; the user's pick since wins
        // over the late announcement of the same request.
        if (m_chosenSinceRequest && tab.toString() == m_requested)
            return;
        setSelectedTab(tab.toString());
    });
}

bool SettingsTabs::offers(const char *tab) const
{
    return !(m_sandboxed && qstrcmp(tab, "autoComplete") == 0);
}

void SettingsTabs::setSelectedTab(const QString &tab)
{
    // A refused name must leave the stored request and the flag as they were, so the check comes
    // first.
    if (!select(tab))
        return;
    m_requested = tab;
    m_chosenSinceRequest = false;
}

void SettingsTabs::choose(const QString &tab)
{
    // select() also accepts the page already shown, so picking that one again counts as the user's
    // choice too.
    if (select(tab))
        m_chosenSinceRequest = true;
}

bool SettingsTabs::select(const QString &tab)
{
    const Row *row = find(tab);
    if (!row || !offers(row->tab))
        return false;
    if (tab != m_selected) {
        m_selected = tab;
        Q_EMIT selectedTabChanged();
    }
    // True says that the page is offered, not that it changed.
    return true;
}

QVariantList SettingsTabs::rows() const
{
    // The sandbox flag is set at construction and not changed later, so the same pages come out on
    // each call, as the CONSTANT property requires.
    QVariantList list;
    for (const Row &row : kRows)
        if (offers(row.tab))
            list.append(QVariantMap{{QStringLiteral("tab"), QString::fromLatin1(row.tab)},
                                {QStringLiteral("label"), tr(row.label)},
                                {QStringLiteral("symbol"), QString::fromLatin1(row.symbol)},
                                {QStringLiteral("shortcut"), QString::fromLatin1(row.shortcut)},
                                {QStringLiteral("group"), QString::fromLatin1(row.group)}});
    return list;
}

QStringList SettingsTabs::tabNames() const
{
    QStringList names;
    for (const Row &row : kRows)
        if (offers(row.tab))
            names << QString::fromLatin1(row.tab);
    return names;
}

QString SettingsTabs::screenName() const
{
    const Row *row = find(m_selected);
    // The selection starts on a name from the table and changes only in select(), so the empty
    // string is a mere fallback.
    return row ? QString::fromLatin1(row->screen) : QString();
}

QString SettingsTabs::title() const
{
    const Row *row = find(m_selected);
    return row ? tr(row->label) : QString();
}

} // namespace velmora
