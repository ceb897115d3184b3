#pragma once

// The menus of a main window: File (New Window, New Chat, Settings..., Quit),
// View (the sidebar and the two optional sidebar entries) and Help (website,
// help, contact, acknowledgements, About and Check for Updates…), with Linux
// key sequences (Ctrl where a Mac uses Command). What belongs to the
// application runs here; what belongs to the window is signalled.

#include "Velmora/Preferences/UserDefaultsBacked.h"

#include <QObject>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace velmora {

class SettingsStore;
class SoftwareUpdater;

class MenuCommands : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // [{title, items: [{id, text, shortcut, icon, separator, enabled}]}]
    Q_PROPERTY(QVariantList menus READ menus NOTIFY menusChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible WRITE setSidebarVisible NOTIFY menusChanged)

public:
    using UrlOpener = std::function<void(const QUrl &)>;
    using ProviderNames = std::function<std::optional<QStringList>()>;

    explicit MenuCommands(QObject *parent = nullptr);
    MenuCommands(SettingsStore &shared, UrlOpener openUrl, ProviderNames providerNames, SoftwareUpdater &updater,
                 QObject *parent = nullptr);

    QVariantList menus() const;
    bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);

    // Runs the item with that id ("newWindow", "newChat", "settings", "quit",
    // "toggleSidebar", "toggleTranslation", "toggleImageGeneration", "website",
    // "help", "contact", "acknowledgements", "about", "checkForUpdates").
    Q_INVOKABLE void trigger(const QString &id);

    // The product name the Help items carry.
    static QString bundleName();

Q_SIGNALS:
    void menusChanged();
    void newWindowRequested();
    void newChatRequested();
    void settingsRequested();
    void acknowledgementsRequested();
    void helpRequested();
    void aboutRequested();
    // The outcome of an update check this window asked for.
    void updateCheckFinished(const QString &title, const QString &message);
    void quitRequested();

private:
    SoftwareUpdater &m_updater;
    bool m_awaitingUpdateCheck = false;
    UrlOpener m_openUrl;
    ProviderNames m_providerNames;
    UserDefaultsBacked<bool> m_showTranslation;
    UserDefaultsBacked<bool> m_showImageGeneration;
    bool m_sidebarVisible = true;
};

} // namespace velmora
