#pragma once

// The providers page: the stored providers (opened for editing, deleted after
// a confirmation), a row per vendor to add a provider of, and the stored team
// servers whatever the language (a team joined by a link opens again from
// here); setting up a new team is offered to users who prefer Chinese. Each
// time the page is shown the newest team's address, token and id are
// mirrored into the shared settings (the token into the keyring).

#include "Velmora/ProviderSettings/ProviderRows.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace velmora {

class ProvidersListViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(velmora::StoredProvidersModel *providers READ providers CONSTANT)
    Q_PROPERTY(velmora::NewProviderVendorsModel *vendors READ vendors CONSTANT)
    Q_PROPERTY(velmora::TeamRowsModel *teams READ teams CONSTANT)
    // The Team section is there: a team is stored, or setting one up is offered.
    Q_PROPERTY(bool showTeamSection READ showTeamSection NOTIFY showTeamSectionChanged)
    Q_PROPERTY(bool offersTeamSetUp READ offersTeamSetUp CONSTANT)
    Q_PROPERTY(bool showDeleteConfirmation READ showDeleteConfirmation NOTIFY deleteConfirmationChanged)
    // The message of a deletion that could not be saved; "" when there is none.
    Q_PROPERTY(QString deleteError READ deleteError WRITE setDeleteError NOTIFY deleteErrorChanged)

public:
    // Over the application's store and settings.
    explicit ProvidersListViewModel(QObject *parent = nullptr);
    ProvidersListViewModel(ProviderSettingsEnvironment environment, QObject *parent = nullptr);
    ~ProvidersListViewModel() override;

    StoredProvidersModel *providers() const { return m_providers.get(); }
    NewProviderVendorsModel *vendors() const { return m_vendors.get(); }
    TeamRowsModel *teams() const { return m_teams.get(); }
    bool showTeamSection() const;
    bool offersTeamSetUp() const { return m_offersTeamSetUp; }
    bool showDeleteConfirmation() const { return m_showDeleteConfirmation; }
    QString deleteError() const { return m_deleteError; }
    void setDeleteError(const QString &message);
    const std::vector<std::shared_ptr<StoredProvider>> &providersToDelete() const { return m_providersToDelete; }

    // The page was shown: mirrors the newest team's credentials.
    Q_INVOKABLE void appear();
    // The context menu's Delete of a shown row: asks first.
    Q_INVOKABLE void requestDelete(int row);
    // Deleting several rows by their positions among all fetched rows (shown
    // or not): asks once.
    Q_INVOKABLE void requestDeletePositions(const QList<int> &positions);
    Q_INVOKABLE void confirmDelete();
    Q_INVOKABLE void cancelDelete();

    // The editor a row opens (owned by the caller, JavaScript in QML); null
    // for rows without one.
    Q_INVOKABLE velmora::ProviderEditor *editorForRow(int row);
    Q_INVOKABLE velmora::ProviderEditor *editorForVendor(const QString &vendor);

Q_SIGNALS:
    void deleteConfirmationChanged();
    void showTeamSectionChanged();
    void deleteErrorChanged();

private:
    void mirrorNewestTeam();

    ProviderSettingsEnvironment m_environment;
    std::unique_ptr<StoredProvidersModel> m_providers;
    std::unique_ptr<NewProviderVendorsModel> m_vendors;
    std::unique_ptr<TeamRowsModel> m_teams;
    bool m_offersTeamSetUp = false;
    bool m_showDeleteConfirmation = false;
    QString m_deleteError;
    std::vector<std::shared_ptr<StoredProvider>> m_providersToDelete;
};

} // namespace velmora
