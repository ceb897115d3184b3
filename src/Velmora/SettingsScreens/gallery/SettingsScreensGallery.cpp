/*
 * Sample data and models for showing the settings pages on their own. A private store sets up
 * settings suites in a temporary folder, credentials, conversations and an events object, and its
 * constructor fills them before a page can ask for a model. The two page methods build a new model
 * per call over that one store, so the pages share one set of data. QML owns the models it
 * receives, while the gallery keeps the store.
 */
#include "SettingsScreensGallery.h"

#include "Foundation/UuidText.h"
#include "Velmora/AppShell/AppEvents.h"
#include "Velmora/AppShell/MenuBarKeyBindings.h"
#include "Velmora/Persistence/ConversationManager.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsBacked.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/SettingsScreens/GeneralSettingsModel.h"
#include "Velmora/SettingsScreens/MenubarSettingsModel.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUuid>

namespace velmora::gallery {

// Members are built from top to bottom and destroyed in reverse, so their order matters: the
// suites need the folder's path, the credentials need the secrets and both suites, and the
// settings need the credentials. The folder comes first so that it is removed last, after the
// suites in it are gone.
struct SettingsScreensGallery::Store {
    QTemporaryDir dir;
    SettingsStore shared{dir.filePath(QStringLiteral("shared.sqlite"))};
    SettingsStore standard{dir.filePath(QStringLiteral("standard.sqlite"))};
    InMemorySecretStore secrets;
    Credentials credentials{&secrets, shared, standard};
    UserSettings settings{standard, shared, credentials, [] { return QStringLiteral("gpt-5.4"); }};
    PersistenceController persistence{true};
    AppEvents events;

    Store()
    {
        settings.setDefaultModel(QStringLiteral("claude-sonnet-4-5"));
        ManagedObjectContext &context = persistence.viewContext();
        ConversationManager conversations(context);
        // Kept in a variable because its id is needed below, for the menu bar list and for its
        // shortcut.
        const auto writer = conversations.create(QUuid::createUuid(), QStringLiteral("Writing Coach"),
                                                 QStringLiteral("You improve the style of a text."));
        writer->setSystemIcon(QStringLiteral("pencil"));
        writer->setPinned(true);
        // Sample conversations of the user, in the interface's language.
        const auto translator = conversations.create(
            QUuid::createUuid(), QCoreApplication::translate("SettingsScreensGallery", "Translator"),
            QCoreApplication::translate("SettingsScreensGallery", "Translate what the user says into English."));
        translator->setSystemIcon(QStringLiteral("character.bubble"));
        conversations.create(QUuid::createUuid(), QString(), QStringLiteral("Answer briefly."));
        context.save();
        // The list and the shortcut must hold the same text for this id, or the shortcut would
        // match no listed entry. The list becomes translation, casual and the writer; the
        // translator is stored but left out.
        const QString writerId = uuidText(*writer->id());
        SettingsBacked<std::vector<QString>>({}, QStringLiteral("menuBarConversations"), &shared)
            .setValue({QStringLiteral("translation"), QStringLiteral("casual"), writerId});
        MenuBarKeyBindings bindings;
        // Two of the three entries get a shortcut, Command+Option+T here and Command+Shift+W
        // below; casual stays without one.
        bindings.put({QStringLiteral("translation"), KeyCombo{QStringLiteral("t"), KeyCombo::Command | KeyCombo::Option}});
        bindings.put({writerId, KeyCombo{QStringLiteral("w"), KeyCombo::Command | KeyCombo::Shift}});
        SettingsBacked<MenuBarKeyBindings>({}, QStringLiteral("menuBarKeyBindings"), &shared).setValue(bindings);
    }
};

SettingsScreensGallery::SettingsScreensGallery(QObject *parent) : QObject(parent), m_store(std::make_unique<Store>()) {}

// Defined here because the header only declares Store, and unique_ptr needs the complete type to
// delete it.
SettingsScreensGallery::~SettingsScreensGallery() = default;

GeneralSettingsModel *SettingsScreensGallery::generalSettings(bool chinaTimeZone)
{
    // The flag goes in as a value and as a function. The function captures a copy, so it stays
    // valid after this method has returned.
    auto *model = new GeneralSettingsModel(m_store->settings, {QStringLiteral("fr-FR"), QStringLiteral("en-US")},
                                           chinaTimeZone, [chinaTimeZone] { return chinaTimeZone; });
    // No parent is passed, so the engine's garbage collector frees the model; C++ code must not
    // hold on to the pointer.
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

MenubarSettingsModel *SettingsScreensGallery::menubarSettings()
{
    auto *model = new MenubarSettingsModel(m_store->persistence.viewContext(), m_store->shared, m_store->events);
    QQmlEngine::setObjectOwnership(model, QQmlEngine::JavaScriptOwnership);
    return model;
}

} // namespace velmora::gallery
