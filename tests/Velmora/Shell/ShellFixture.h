/*
 * Sets up the services behind the shell's window models and builds those models over them for
 * tests. The root model, its conversation states and the sidebars share one store context, one bus
 * and one set of settings, so a change made through one of them can be seen by the others. The
 * models are given references into the fixture, so it must outlive whatever it makes.
 */
#pragma once

// A store in memory, settings suites in a temporary folder, a bus of its own:
// what the window models need, none of it the user's.

#include "Foundation/UuidText.h"
#include "support/TempDir.h"

#include "Velmora/ConversationState/ConversationState.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Shell/RootViewModel.h"
#include "Velmora/Shell/SidebarModel.h"

#include <QDateTime>

#include <memory>

namespace velmora::test {

// The order of the members matters: each is built from those above it, and they are destroyed in
// reverse, so the folder goes after the settings files in it.
struct ShellFixture {
    TempDir dir;
    SettingsStore shared{dir.filePath(QStringLiteral("shared.sqlite"))};
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    InMemorySecretStore secrets;
    Credentials credentials{&secrets, shared, standard};
    UserSettings settings{standard, shared, credentials, [] { return QStringLiteral("gpt-4o"); }};
    NotificationBus bus;
    PersistenceController store{true};

    ManagedObjectContext &context() { return store.viewContext(); }

    RootViewModel::StateFactory stateFactory()
    {
        // The factory holds this fixture's address, and each call makes a new state.
        return [this](std::shared_ptr<StoredConversation> conversation, bool autoCreate, bool casual) {
            ConversationServices services;
            services.userSettings = &settings;
            services.bus = &bus;
            return std::make_shared<ConversationState>(std::move(conversation), context(), autoCreate, casual,
                                                       services);
        };
    }

    std::unique_ptr<RootViewModel> makeRoot(NavigationScene::Kind initial = NavigationScene::Kind::newChat)
    {
        return std::make_unique<RootViewModel>(context(), initial, stateFactory(), &bus);
    }

    std::unique_ptr<SidebarModel> makeSidebar(RootViewModel *root)
    {
        auto sidebar = std::make_unique<SidebarModel>(context(), shared, standard, settings, &bus);
        sidebar->setRoot(root);
        // With no delay to sit out, a test only has to run the event loop to see a hand-over.
        sidebar->setHandOverDelays(0, 0);
        return sidebar;
    }

    // A saved conversation, updated minutesAgo minutes ago.
    std::shared_ptr<StoredConversation> conversation(const QString &title, int minutesAgo, bool pinned = false,
                                                 bool archived = false, const std::optional<QString> &prompt = {})
    {
        auto row = ConversationManager(context()).create(QUuid::createUuid(), title, prompt);
        row->setPinned(pinned);
        row->setArchived(archived);
        // A larger minutesAgo means an older row: 30 puts the time 1800 seconds back. Give rows
        // different values where their order is checked.
        row->setUpdatedAt(QDateTime::currentSecsSinceEpoch() - minutesAgo * 60);
        context().save();
        return row;
    }

    // The row must have an id, since the optional is read directly.
    static QString idText(const StoredConversation &row) { return uuidText(*row.id()); }
};

} // namespace velmora::test
