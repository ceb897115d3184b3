#pragma once

// Sample data for the shell's gallery pages: an in-memory store with pinned,
// recent, archived and prompt conversations, settings suites of its own, and
// the window models over them. Nothing of the user's is read or written.

#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Shell/SidebarModel.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace velmora {

class Credentials;
class InMemorySecretStore;
class NotificationBus;
class PersistenceController;

class SettingsStore;

class UserSettings;

class ShellSample : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(velmora::RootViewModel *rootModel READ rootModel CONSTANT)
    Q_PROPERTY(velmora::SidebarModel *sidebarModel READ sidebarModel CONSTANT)
    // A second window over the same store, with Prompts and Archived chats
    // closed and an unpinned chat open.
    Q_PROPERTY(velmora::RootViewModel *closedRootModel READ closedRootModel CONSTANT)
    Q_PROPERTY(velmora::SidebarModel *closedSidebarModel READ closedSidebarModel CONSTANT)
    // What the first window says of a store file cut short.
    Q_PROPERTY(QString unreadableStoreMessage READ unreadableStoreMessage CONSTANT)

public:
    explicit ShellSample(QObject *parent = nullptr);
    ~ShellSample() override;

    RootViewModel *rootModel() const { return m_root.get(); }
    SidebarModel *sidebarModel() const { return m_sidebar.get(); }
    RootViewModel *closedRootModel() const { return m_closedRoot.get(); }
    SidebarModel *closedSidebarModel() const { return m_closedSidebar.get(); }
    QString unreadableStoreMessage() const;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_shared;
    std::unique_ptr<SettingsStore> m_standard;
    std::unique_ptr<SettingsStore> m_closedStandard; // the second window's section toggles
    std::unique_ptr<InMemorySecretStore> m_secrets;
    std::unique_ptr<Credentials> m_credentials;
    std::unique_ptr<UserSettings> m_settings;
    std::unique_ptr<NotificationBus> m_bus;
    std::unique_ptr<PersistenceController> m_store;
    std::unique_ptr<RootViewModel> m_root;
    std::unique_ptr<SidebarModel> m_sidebar;
    std::unique_ptr<RootViewModel> m_closedRoot;
    std::unique_ptr<SidebarModel> m_closedSidebar;
};

} // namespace velmora
