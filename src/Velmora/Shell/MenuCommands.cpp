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

QVariantMap item(const QString &id, const QString &text, const QString &shortcut = QString(),
                 const QString &icon = QString(), bool enabled = true)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("text"), text},
            {QStringLiteral("shortcut"), shortcut},
            {QStringLiteral("icon"), icon},
            {QStringLiteral("separator"), false},
            {QStringLiteral("enabled"), enabled}};
}

QVariantMap separator()
{
    return {{QStringLiteral("separator"), true}, {QStringLiteral("id"), QString()}};
}

QVariantMap menu(const QString &title, const QVariantList &items)
{
    return {{QStringLiteral("title"), title}, {QStringLiteral("items"), items}};
}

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

MenuCommands::MenuCommands(QObject *parent)
    : MenuCommands(sharedDefaults(), [](const QUrl &url) { QDesktopServices::openUrl(url); }, configuredVendorNames,
                   SoftwareUpdater::shared(), parent)
{
}

MenuCommands::MenuCommands(SettingsStore &shared, UrlOpener openUrl, ProviderNames providerNames,
                           SoftwareUpdater &updater, QObject *parent)
    : QObject(parent),
      m_updater(updater),
      m_openUrl(std::move(openUrl)),
      m_providerNames(std::move(providerNames)),
      m_showTranslation(true, rawValue(StorageKey::showSidebarTranslation), &shared),
      m_showImageGeneration(true, rawValue(StorageKey::showSidebarImageGeneration), &shared)
{
    connect(&shared, &SettingsStore::valueChanged, this, [this](const QString &key) {
        if (key == m_showTranslation.key() || key == m_showImageGeneration.key())
            Q_EMIT menusChanged();
    });
    connect(&updater, &SoftwareUpdater::canCheckForUpdatesChanged, this, &MenuCommands::menusChanged);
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
    const auto toggle = [](bool shown, const QString &name) { return (shown ? tr("Hide") : tr("Show")) + u' ' + name; };
    return {
        menu(tr("&File"), {item(QStringLiteral("newWindow"), tr("New Window"), QStringLiteral("Ctrl+Shift+N")),
                           item(QStringLiteral("newChat"), tr("New Chat"), QStringLiteral("Ctrl+N"),
                                QStringLiteral("square.and.pencil")),
                           separator(),
                           item(QStringLiteral("settings"), tr("Settings..."), QStringLiteral("Ctrl+,"),
                                QStringLiteral("gear")),
                           separator(), item(QStringLiteral("quit"), tr("Quit"), QStringLiteral("Ctrl+Q"))}),
        menu(tr("&View"),
             {item(QStringLiteral("toggleSidebar"), m_sidebarVisible ? tr("Hide Sidebar") : tr("Show Sidebar"),
                   QStringLiteral("Ctrl+Alt+S")),
              separator(),
              item(QStringLiteral("toggleTranslation"), toggle(m_showTranslation.value(), tr("Translation"))),
              item(QStringLiteral("toggleImageGeneration"),
                   toggle(m_showImageGeneration.value(), tr("Image Generation")))}),
        menu(tr("&Help"), {item(QStringLiteral("website"), tr("%1 Website").arg(bundleName())),
                           item(QStringLiteral("help"), tr("%1 Help").arg(bundleName())),
                           item(QStringLiteral("contact"), tr("Contact Us")), separator(),
                           item(QStringLiteral("acknowledgements"), tr("Acknowledgements")), separator(),
                           item(QStringLiteral("about"), tr("About %1").arg(bundleName())),
                           item(QStringLiteral("checkForUpdates"), tr("Check for Updates…"), QString(), QString(),
                                m_updater.canCheckForUpdates())}),
    };
}

void MenuCommands::setSidebarVisible(bool visible)
{
    if (m_sidebarVisible == visible)
        return;
    m_sidebarVisible = visible;
    Q_EMIT menusChanged();
}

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
        if (m_showTranslation.setValue(!m_showTranslation.value()))
            Q_EMIT menusChanged();
    } else if (id == QLatin1String("toggleImageGeneration")) {
        if (m_showImageGeneration.setValue(!m_showImageGeneration.value()))
            Q_EMIT menusChanged();
    } else if (id == QLatin1String("website"))
        m_openUrl(AppSupport::websiteURL());
    else if (id == QLatin1String("help"))
        Q_EMIT helpRequested();
    else if (id == QLatin1String("about"))
        Q_EMIT aboutRequested();
    else if (id == QLatin1String("checkForUpdates")) {
        if (m_updater.canCheckForUpdates()) {
            m_awaitingUpdateCheck = true;
            m_updater.checkForUpdates();
        }
    }
    else if (id == QLatin1String("contact"))
        // A fresh look at the providers each time.
        m_openUrl(AppSupport::supportMailURL(Features::shared(), m_providerNames ? m_providerNames() : std::nullopt));
}

} // namespace velmora
