#pragma once

// The menus of a main window: File (New Window, New Chat, Settings..., Quit),
// View (the sidebar and the two optional sidebar entries) and Help (website,
// help, contact, acknowledgements, About and Check for Updates…), with Linux
// key sequences (Ctrl where a Mac uses Command). What belongs to the
// application runs here; what belongs to the window is signalled.

#include "Velmora/Preferences/SettingsBacked.h"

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
    // What the menus hold, which never changes: [{title, items: [{id,
    // shortcut, icon, separator}]}]. The menus, their items and the key
    // sequences are made from it once per window; a window that made them
    // again at each change of a text kept the old key sequences alive beside
    // the new ones, and a key sequence that two shortcuts hold fires neither.
    Q_PROPERTY(QVariantList menus READ menus CONSTANT)
    // What changes: id -> {text, enabled}.
    Q_PROPERTY(QVariantMap items READ items NOTIFY itemsChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible WRITE setSidebarVisible NOTIFY itemsChanged)

public:
    using UrlOpener = std::function<void(const QUrl &)>;
    using ProviderNames = std::function<std::optional<QStringList>()>;

    explicit MenuCommands(QObject *parent = nullptr);
    MenuCommands(SettingsStore &shared, UrlOpener openUrl, ProviderNames providerNames, SoftwareUpdater &updater,
                 QObject *parent = nullptr);

    QVariantList menus() const;
    QVariantMap items() const;
    bool sidebarVisible() const { return m_sidebarVisible; }
    void setSidebarVisible(bool visible);

    // Runs the item with that id ("newWindow", "newChat", "settings", "quit",
    // "toggleSidebar", "toggleTranslation", "toggleImageGeneration", "website",
    // "help", "contact", "acknowledgements", "about", "checkForUpdates").
    Q_INVOKABLE void trigger(const QString &id);

    // The product name the Help items carry.
    static QString bundleName();

Q_SIGNALS:
    void itemsChanged();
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
    SettingsBacked<bool> m_showTranslation;
    SettingsBacked<bool> m_showImageGeneration;
    bool m_sidebarVisible = true;
};

} // namespace velmora
