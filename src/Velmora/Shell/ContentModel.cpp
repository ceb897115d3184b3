/*
 * Decides what the main window tells the user when it appears and when a link is opened. On
 * appearance it counts the opening, then either reports a store or provider problem, presents the
 * welcome sheet or stays quiet, and last warns about files that cannot be saved. Team invitation
 * links become a sheet once their server address is accepted. Sheets go through the shared router,
 * while problems leave as signals with finished texts.
 */
#include "Velmora/Shell/ContentModel.h"

#include "Foundation/Error.h"
#include "Velmora/Entry/LinkActions.h"
#include "Velmora/Entry/URLScheme.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/Preferences/UserSettings.h"
#include "Velmora/Providers/LLMRouter.h"
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Shell/SessionBusWatch.h"

#include <QFileInfo>

namespace velmora {

namespace {

// Loads the router anew on each call, so the answer is not one remembered from construction.
bool anyProvider()
{
    return !LLMRouter::load().providers(false).isEmpty();
}

// Puts the database and the settings suites into one list of path and reason, the database first,
// so that one message can cover them all.
QList<PersistenceController::UnreadableStore> filesNotSaved()
{
    QList<PersistenceController::UnreadableStore> files;
    if (const auto &store = PersistenceController::shared().unwritableStore())
        files.append(*store);
    for (const SettingsStore::NotSaved &suite : settingsNotSaved())
        files.append({suite.path, suite.reason});
    return files;
}

} // namespace

ContentModel::ContentModel(QObject *parent)
    : ContentModel(defaultViewContext(), standardDefaults(), UserSettings::shared(), GlobalSheet::shared(), anyProvider,
                   PersistenceController::shared().unreadableStore(), filesNotSaved(), parent)
{
    // Only this constructor watches the session bus; a model built with explicit dependencies does
    // not emit busLost by itself. Passing this as context ends the connection with the model.
    connect(&SessionBusWatch::shared(), &SessionBusWatch::lost, this,
            [this] { Q_EMIT busLost(SessionBusWatch::lostTitle(), SessionBusWatch::lostMessage()); });
}

ContentModel::ContentModel(ManagedObjectContext &context, SettingsStore &standard, UserSettings &settings,
                           GlobalSheet &sheet, HasProviders hasProviders,
                           std::optional<PersistenceController::UnreadableStore> unreadableStore,
                           QList<PersistenceController::UnreadableStore> notSaved, QObject *parent)
    : QObject(parent),
      m_context(context),
      m_standard(standard),
      m_settings(settings),
      m_sheet(sheet),
      m_hasProviders(std::move(hasProviders)),
      m_unreadableStore(std::move(unreadableStore)),
      m_notSaved(std::move(notSaved))
{
}

QString ContentModel::unreadableStoreMessage(const PersistenceController::UnreadableStore &store)
{
    // Both values go into one arg() call, so a percent sign followed by a digit in the path is not
    // taken for a placeholder.
    return tr("Velmora cannot read its store, the file %1.\n\n%2\n\nThe file was left as it is. Move it away or put "
              "back a backup of it, then start Velmora again. Until then nothing you do in Velmora is saved.")
        .arg(store.path, store.reason);
}

// Folders and reasons are listed once, in the order first met. Two files in /data that fail for
// the same reason give one folder and one reason, not two of each.
QString ContentModel::notSavedMessage(const QList<PersistenceController::UnreadableStore> &files)
{
    QStringList places;
    QStringList reasons;
    for (const auto &file : files) {
        const QString folder = QFileInfo(file.path).absolutePath();
        if (!places.contains(folder))
            places << folder;
        if (!reasons.contains(file.reason))
            reasons << file.reason;
    }
    return tr("Velmora cannot save in %1.\n\n%2\n\nVelmora works as usual, but what you do now (chats, providers, "
              "settings) is lost when it ends. Make these folders and the files in them writable, or free some space, "
              "then start Velmora again.")
        .arg(places.join(QStringLiteral(", ")), reasons.join(u'\n'));
}

void ContentModel::appeared()
{
    const QString key = rawValue(StorageKey::openCount);
    // A missing count is taken as 0, so the first appearance stores 1 and a stored 4 becomes 5.
    m_standard.setValue(key, m_standard.integerConverted(key).value_or(0) + 1);
    showWelcomeIfNeeded();
    // After the welcome sheet, so that it shows above it.
    if (!m_notSaved.isEmpty() && !m_unreadableStore)
        Q_EMIT nothingSaved(tr("Nothing can be saved"), notSavedMessage(m_notSaved));
}

void ContentModel::showWelcomeIfNeeded()
{
    // Whatever the store holds is unknown: welcoming a configured user would
    // offer only Continue, and hide why nothing works.
    if (m_unreadableStore) {
        Q_EMIT storeUnreadable(tr("The conversations cannot be read"), unreadableStoreMessage(*m_unreadableStore));
        return;
    }
    // A legacy key counts as being set up already, so neither the welcome nor the checks below
    // apply.
    if (m_settings.hasLegacyApiKey())
        return;
    try {
        // The order of these checks carries meaning: stored provider rows point to damage only
        // once the router has offered none. Counting them first would report working providers as
        // damaged.
        if (m_hasProviders && m_hasProviders())
            return;
        // A user who joined a team needs no provider of their own.
        if (m_context.count(StoredTeam::fetchRequest()) > 0)
            return;
        // Rows that no router offers: their settings do not decode.
        if (m_context.count(StoredProvider::fetchRequest()) > 0) {
            Q_EMIT storeUnreadable(tr("The saved providers cannot be read"),
                                   tr("The settings of a saved provider are damaged or were written by a newer "
                                      "version of Velmora. Settings ▸ Providers lists it: delete it there and add "
                                      "the provider again."));
            return;
        }
    } catch (const std::exception &e) {
        // A failed check leaves it unknown whether the user is set up, so the error is shown
        // instead of the welcome sheet.
        Q_EMIT storeUnreadable(tr("The saved providers cannot be read"), velmora::errorMessage(e));
        return;
    }
    // The router holds one sheet: asking again while it is shown changes nothing.
    if (m_sheet.currentKind() != GlobalSheet::Welcome)
        m_sheet.present({GlobalSheet::Welcome, {}, {}});
}

void ContentModel::handleOpenURL(const QString &url)
{
    std::optional<URLScheme::Action> action;
    try {
        action = URLScheme().parse(url);
    } catch (const std::exception &) {
        return; // the sidebar reports rejected links
    }
    // Links without an action end here, and of the actions only a team invitation is handled
    // below.
    if (!action)
        return;
    if (const auto *team = std::get_if<URLScheme::JoinTeam>(&*action)) {
        // The link's author picks the server: it is shown in full, https only,
        // and nothing is sent to it before the user confirms.
        QUrl server;
        try {
            // Checked before the router is touched, so a refused link leaves the sheet now on
            // screen as it is.
            server = LinkActions::teamServerAddress(team->domain);
        } catch (const std::exception &e) {
            Q_EMIT linkRefused(velmora::errorMessage(e));
            return;
        }
        // Closing first changes the identity even when the same invitation is already open.
        // Presenting alone would keep that sheet with its old state; this way it is built afresh.
        m_sheet.setCurrent(std::nullopt);
        m_sheet.present(GlobalSheet::Sheet::team(server.toString(), team->token));
    }
}

} // namespace velmora
