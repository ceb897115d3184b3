/*
 * Supplies the menus in two halves joined by item id: menus() gives the fixed structure and key
 * sequences, items() the texts and enabled flags that change. trigger() takes the same ids, so an
 * item needs its id in all three to be drawn, labelled and run. itemsChanged makes a view read
 * items() again; it follows the two stored sidebar toggles, the updater's readiness and the
 * window's own sidebar flag. Work for the window leaves as signals, while links, toggles and
 * update checks are handled here.
 */
#include "Velmora/Shell/MenuCommands.h"

#include "Velmora/AppShell/AppSupport.h"
#include "Velmora/AppShell/Features.h"
#include "Velmora/AppShell/SoftwareUpdater.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QDesktopServices>

namespace velmora {

namespace {

// Holds no text, which comes from items() under the same id. A missing shortcut or icon is still
// present as an empty string, so a reader finds all four keys on every real item.
QVariantMap item(const QString &id, const QString &shortcut = QString(), const QString &icon = QString())
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("shortcut"), shortcut},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("separator"), false}};
}

QVariantMap state(const QString &text, bool enabled = true)
{
    return {{QStringLiteral("text"), text}, {QStringLiteral("enabled"), enabled}};
}

// Has no shortcut or icon key, so a reader must test "separator" before reading those. Its empty
// id matches no entry of items().
QVariantMap separator()
{
    return {{QStringLiteral("separator"), true}, {QStringLiteral("id"), QString()}};
}

QVariantMap menu(const QString &title, const QVariantList &items)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("items"), items}};
}

// Never gives nullopt itself; the optional is there to fit ProviderNames, and trigger() passes
// nullopt when it was given no function.
std::optional<QStringList> configuredVendorNames()
{
    try {
        QStringList names;
        for (const LLMProvider &provider : LLMRouter::load().providers(false))
            names << displayName(provider.settings.vendor());
        return names;
    } catch (const std::exception &) {
        return QStringList(); // a failed load counts as no providers
    }
}

} // namespace

// Passes configuredVendorNames as a function, not its result, so the providers are loaded only
// when the contact item runs.
MenuCommands::MenuCommands(QObject *parent)
    : MenuCommands(sharedDefaults(), [](const QUrl &url) { QDesktopServices::openUrl(url); }, configuredVendorNames,
                   SoftwareUpdater::shared(), parent)
{
}

// Keeps a reference to the updater and hands on the address of the settings store, so both must
// outlive this object.
MenuCommands::MenuCommands(SettingsStore &shared, UrlOpener openUrl, ProviderNames providerNames,
                           SoftwareUpdater &updater, QObject *parent)
    : QObject(parent),
      m_updater(updater),
      m_openUrl(std::move(openUrl)),
      m_providerNames(std::move(providerNames)),
      m_showTranslation(true, rawValue(StorageKey::showSidebarTranslation), &shared),
      m_showImageGeneration(true, rawValue(StorageKey::showSidebarImageGeneration), &shared)
{
    // The store announces a change of any key; only the two behind the View toggles alter a text
    // here. Listening to the store also catches a toggle made elsewhere, such as in another window
    // over the same store.
    connect(&shared, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == m_showTranslation.key() || key == m_showImageGeneration.key())
            Q_EMIT itemsChanged();
    });
    connect(&updater, &SoftwareUpdater::canCheckForUpdatesChanged, this, &MenuCommands::itemsChanged);
    // Windows made with the default constructor share one updater, so its result reaches each of
    // them. The flag lets only the window that asked report it, and the exchange clears it, so a
    // later check started elsewhere stays silent here.
    connect(&updater, &SoftwareUpdater::checkFinished, this, [this](const QString &title, const QString &message) {
        if (std::exchange(m_awaitingUpdateCheck, false))
            Q_EMIT updateCheckFinished(title, message);
    });
}

QString MenuCommands::bundleName()
{
    return QStringLiteral("Velmora");
}

QVariantList MenuCommands::menus() const
{
    return {
        menu(tr("&File"), {item(QStringLiteral("newWindow"), QStringLiteral("Ctrl+Shift+N")),
                           item(QStringLiteral("newChat"), QStringLiteral("Ctrl+N"), QStringLiteral("square.and.pencil")),
                           separator(),
                           item(QStringLiteral("settings"), QStringLiteral("Ctrl+,"), QStringLiteral("gear")),
                           separator(), item(QStringLiteral("quit"), QStringLiteral("Ctrl+Q"))}),
        menu(tr("&View"), {item(QStringLiteral("toggleSidebar"), QStringLiteral("Ctrl+Alt+S")), separator(),
                           item(QStringLiteral("toggleTranslation")), item(QStringLiteral("toggleImageGeneration"))}),
        menu(tr("&Help"), {item(QStringLiteral("website")), item(QStringLiteral("help")), item(QStringLiteral("contact")),
                           separator(), item(QStringLiteral("acknowledgements")), separator(),
                           item(QStringLiteral("about")), item(QStringLiteral("checkForUpdates"))}),
    };
}

QVariantMap MenuCommands::items() const
{
    // The text names what a click will do, not the present state: a shown entry reads "Hide
    // Translation", a hidden one "Show Translation".
    const auto toggle = [](bool shown, const QString &name) { return (shown ? tr("Hide") : tr("Show")) + u' ' + name; };
    return {
        {QStringLiteral("newWindow"), state(tr("New Window"))},
        {QStringLiteral("newChat"), state(tr("New Chat"))},
        {QStringLiteral("settings"), state(tr("Settings..."))},
        {QStringLiteral("quit"), state(tr("Quit"))},
        {QStringLiteral("toggleSidebar"), state(m_sidebarVisible ? tr("Hide Sidebar") : tr("Show Sidebar"))},
        {QStringLiteral("toggleTranslation"), state(toggle(m_showTranslation.value(), tr("Translation")))},
        {QStringLiteral("toggleImageGeneration"), state(toggle(m_showImageGeneration.value(), tr("Image Generation")))},
        {QStringLiteral("website"), state(tr("%1 Website").arg(bundleName()))},
        {QStringLiteral("help"), state(tr("%1 Help").arg(bundleName()))},
        {QStringLiteral("contact"), state(tr("Contact Us"))},
        {QStringLiteral("acknowledgements"), state(tr("Acknowledgements"))},
        {QStringLiteral("about"), state(tr("About %1").arg(bundleName()))},
        {QStringLiteral("checkForUpdates"), state(tr("Check for Updates…"), m_updater.canCheckForUpdates())},
    };
}

void MenuCommands::setSidebarVisible(bool visible)
{
    // Writing the value already held emits nothing, which also ends the round trip when a view
    // bound both ways writes it back.
    if (m_sidebarVisible == visible)
        return;
    m_sidebarVisible = visible;
    Q_EMIT itemsChanged();
}

// Each id leads to one branch, and an unknown id does nothing.
void MenuCommands::trigger(const QString &id)
{
    if (id == QLatin1String("newWindow"))
        Q_EMIT newWindowRequested();
    else if (id == QLatin1String("newChat"))
        Q_EMIT newChatRequested();
    else if (id == QLatin1String("settings"))
        Q_EMIT settingsRequested();
    else if (id == QLatin1String("quit"))
        Q_EMIT quitRequested();
    else if (id == QLatin1String("acknowledgements"))
        Q_EMIT acknowledgementsRequested();
    else if (id == QLatin1String("toggleSidebar"))
        setSidebarVisible(!m_sidebarVisible);
    else if (id == QLatin1String("toggleTranslation")) {
        // Stores the opposite of the current value; the texts are announced from here only when
        // setValue() returns true.
        if (m_showTranslation.setValue(!m_showTranslation.value()))
            Q_EMIT itemsChanged();
    } else if (id == QLatin1String("toggleImageGeneration")) {
        if (m_showImageGeneration.setValue(!m_showImageGeneration.value()))
            Q_EMIT itemsChanged();
    } else if (id == QLatin1String("website"))
        m_openUrl(AppSupport::websiteURL());
    else if (id == QLatin1String("help"))
        Q_EMIT helpRequested();
    else if (id == QLatin1String("about"))
        Q_EMIT aboutRequested();
    else if (id == QLatin1String("checkForUpdates")) {
        // Asked again because trigger() can be called with this id whatever the enabled flag last
        // shown in the menu.
        if (m_updater.canCheckForUpdates()) {
            // Set before the call, so a check that finishes inside checkForUpdates() still finds
            // it set.
            m_awaitingUpdateCheck = true;
            m_updater.checkForUpdates();
        }
    }
    else if (id == QLatin1String("contact"))
        // A fresh look at the providers each time.
        m_openUrl(AppSupport::supportMailURL(Features::shared(), m_providerNames ? m_providerNames() : std::nullopt));
}

} // namespace velmora
