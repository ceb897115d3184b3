#pragma once

// What a main window does as a whole, around its sidebar and detail: it
// counts its appearances, shows the welcome sheet while nothing at all is
// configured (no provider, no legacy key, no team), and answers team
// invitations by offering the invitation sheet. A store that cannot be read
// (its file did not open, or a saved provider does not decode) is not
// "nothing configured": the window says so instead of welcoming.

#include "Velmora/Persistence/PersistenceController.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace velmora {

class GlobalSheet;
class ManagedObjectContext;
class SettingsStore;
class UserSettings;

class ContentModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    // Whether any provider is configured (a router load); throws when the
    // store cannot be read.
    using HasProviders = std::function<bool()>;

    explicit ContentModel(QObject *parent = nullptr);
    // unreadableStore: the store file the context stands in for, when it did
    // not open. notSaved: the files (store, settings) that cannot be written,
    // with why, whose contents are kept in memory for this run.
    ContentModel(ManagedObjectContext &context, SettingsStore &standard, UserSettings &settings, GlobalSheet &sheet,
                 HasProviders hasProviders,
                 std::optional<PersistenceController::UnreadableStore> unreadableStore = std::nullopt,
                 QList<PersistenceController::UnreadableStore> notSaved = {}, QObject *parent = nullptr);

    // The window appeared: openCount grows by one, then the welcome check.
    Q_INVOKABLE void appeared();
    Q_INVOKABLE void showWelcomeIfNeeded();
    // A link delivered to the window: a team invitation replaces whatever
    // app-wide sheet is shown by the invitation sheet. Anything else is the
    // sidebar's business.
    Q_INVOKABLE void handleOpenURL(const QString &url);

    // What the window says of a store file that did not open.
    static QString unreadableStoreMessage(const PersistenceController::UnreadableStore &store);
    // What the window says of files that cannot be written.
    static QString notSavedMessage(const QList<PersistenceController::UnreadableStore> &files);

Q_SIGNALS:
    // A link the window cannot follow (a team server not reached over https).
    void linkRefused(const QString &message);
    // The welcome check could not read the store: what cannot be read, and why.
    void storeUnreadable(const QString &title, const QString &message);
    // The window appeared while its store or settings cannot be written:
    // nothing of this run is kept, where, and why. Said before the welcome
    // check, which goes on: the application works in memory.
    void nothingSaved(const QString &title, const QString &message);
    // The session bus went away (SessionBusWatch): what stopped working.
    void busLost(const QString &title, const QString &message);

private:
    ManagedObjectContext &m_context;
    SettingsStore &m_standard;
    UserSettings &m_settings;
    GlobalSheet &m_sheet;
    HasProviders m_hasProviders;
    std::optional<PersistenceController::UnreadableStore> m_unreadableStore;
    QList<PersistenceController::UnreadableStore> m_notSaved;
};

} // namespace velmora
