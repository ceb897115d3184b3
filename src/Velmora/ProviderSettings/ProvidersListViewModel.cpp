#include "Velmora/ProviderSettings/ProvidersListViewModel.h"

#include "Foundation/Error.h"
#include "Foundation/Logger.h"
#include "Foundation/UuidText.h"
#include "Velmora/Notifications/NotificationBus.h"
#include "Velmora/Persistence/FetchedResultsModel.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/ProviderManager.h"
#include "Velmora/Persistence/StoredProvider.h"
#include "Velmora/Persistence/StoredTeam.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"
#include "Velmora/ProviderSettings/ProviderEditor.h"

#include <QQmlEngine>

namespace velmora {

namespace {

const Logger &listLogger()
{
    static const Logger instance(QStringLiteral("ProviderSettings"));
    return instance;
}

ProviderEditor *handedToQml(ProviderEditor *editor)
{
    if (editor)
        QQmlEngine::setObjectOwnership(editor, QQmlEngine::JavaScriptOwnership);
    return editor;
}

} // namespace

ProvidersListViewModel::ProvidersListViewModel(QObject *parent)
    : ProvidersListViewModel(ProviderSettingsEnvironment::standard(), parent)
{
}

ProvidersListViewModel::ProvidersListViewModel(ProviderSettingsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)),
      m_providers(std::make_unique<StoredProvidersModel>(*m_environment.context, true)),
      m_vendors(std::make_unique<NewProviderVendorsModel>()),
      m_teams(std::make_unique<TeamRowsModel>(*m_environment.context)),
      m_offersTeamSetUp(m_environment.prefersChineseLanguage && m_environment.prefersChineseLanguage())
{
    connect(m_teams.get(), &TeamRowsModel::countChanged, this, &ProvidersListViewModel::showTeamSectionChanged);
}

bool ProvidersListViewModel::showTeamSection() const
{
    return m_offersTeamSetUp || m_teams->rowCount() > 0;
}

ProvidersListViewModel::~ProvidersListViewModel() = default;

void ProvidersListViewModel::appear()
{
    mirrorNewestTeam();
}

void ProvidersListViewModel::mirrorNewestTeam()
{
    const auto newest = m_teams->teamAt(0);
    const bool complete = newest && newest->domain() && newest->token();
    SettingsStore *suite = m_environment.sharedSuite;
    try {
        if (complete) {
            if (suite) {
                suite->set(*newest->domain(), StorageKey::teamDomain);
                suite->set(newest->id() ? QVariant(uuidText(*newest->id())) : QVariant(),
                           StorageKey::teamID);
            }
            if (m_environment.credentials)
                m_environment.credentials->setValue(StorageKey::teamToken, *newest->token());
        } else {
            if (suite) {
                suite->set(QVariant(), StorageKey::teamDomain);
                suite->set(QVariant(), StorageKey::teamID);
            }
            if (m_environment.credentials)
                m_environment.credentials->setValue(StorageKey::teamToken, QString());
        }
    } catch (const std::exception &e) {
        // The keyring could not take the token; the next appearance tries again.
        VLOG_WARNING(listLogger(), QStringLiteral("The team's credentials were not mirrored: %1").arg(errorMessage(e)));
    }
}

void ProvidersListViewModel::requestDelete(int row)
{
    const auto provider = m_providers->providerAt(row);
    if (!provider)
        return;
    m_providersToDelete = {provider};
    m_showDeleteConfirmation = true;
    Q_EMIT deleteConfirmationChanged();
}

void ProvidersListViewModel::requestDeletePositions(const QList<int> &positions)
{
    std::vector<std::shared_ptr<StoredProvider>> rows;
    const auto &all = m_providers->allRows();
    for (int position : positions)
        if (position >= 0 && size_t(position) < all.objects().size())
            rows.push_back(all.objectAt<StoredProvider>(position));
    if (rows.empty())
        return;
    m_providersToDelete = std::move(rows);
    m_showDeleteConfirmation = true;
    Q_EMIT deleteConfirmationChanged();
}

void ProvidersListViewModel::confirmDelete()
{
    auto rows = std::exchange(m_providersToDelete, {});
    m_showDeleteConfirmation = false;
    Q_EMIT deleteConfirmationChanged();
    if (rows.empty())
        return;
    try {
        ProviderManager(*m_environment.context, *m_environment.bus).deleteProviders(rows);
    } catch (const std::exception &e) {
        // Said, not swallowed: the rows stay marked for deletion and go with
        // the next save, but the user learns that they are not gone yet. (A
        // keyring that refuses their keys keeps them, unmarked.)
        setDeleteError(errorMessage(e));
    }
}

void ProvidersListViewModel::cancelDelete()
{
    m_providersToDelete.clear();
    m_showDeleteConfirmation = false;
    Q_EMIT deleteConfirmationChanged();
}

void ProvidersListViewModel::setDeleteError(const QString &message)
{
    if (m_deleteError == message)
        return;
    m_deleteError = message;
    Q_EMIT deleteErrorChanged();
}

ProviderEditor *ProvidersListViewModel::editorForRow(int row)
{
    return handedToQml(makeEditor(m_providers->providerAt(row), m_environment, nullptr));
}

ProviderEditor *ProvidersListViewModel::editorForVendor(const QString &vendor)
{
    const auto known = llmVendorFromRawValue(vendor);
    return known ? handedToQml(makeEditor(*known, m_environment, nullptr)) : nullptr;
}

} // namespace velmora
