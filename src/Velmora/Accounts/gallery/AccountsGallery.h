#pragma once

// The cloud and team pages' gallery data: a store, drafts and secrets of its
// own (never the user's), one stored team, and the pages' models showing
// fixed answers, so that no page of the gallery asks any server.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "Velmora/Accounts/AddKeySheetModel.h"
#include "Velmora/Accounts/AddTeamViewModel.h"
#include "Velmora/Accounts/AddUserSheetModel.h"
#include "Velmora/Accounts/CloudRecordsViewModel.h"
#include "Velmora/Accounts/CloudUsageViewModel.h"
#include "Velmora/Accounts/InsufficientQuotaViewModel.h"
#include "Velmora/Accounts/JoinTeamViewModel.h"
#include "Velmora/Accounts/TeamDashboardModel.h"

namespace velmora::gallery {

class AccountsGallery : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit AccountsGallery(QObject *parent = nullptr);

    // The stored team's id.
    Q_INVOKABLE QString teamId() const;
    // scheme "https" (with a TLS domain typed) or "http"; rootToken: the
    // server has its administrator.
    Q_INVOKABLE velmora::AddTeamViewModel *addTeam(const QString &scheme, bool rootToken);
    Q_INVOKABLE velmora::JoinTeamViewModel *joinTeam(const QString &domain);
    // The administrator's dashboard of a busy team, or a member's.
    Q_INVOKABLE velmora::TeamDashboardModel *dashboard(bool administrator, int keys = 3, int users = 4);
    // A dashboard whose first call failed: why, and a retry.
    Q_INVOKABLE velmora::TeamDashboardModel *unreachableDashboard();
    Q_INVOKABLE velmora::AddKeySheetModel *addKey();
    Q_INVOKABLE velmora::AddUserSheetModel *addUser();
    // One product ("Usage") or two (a subscription and a package).
    Q_INVOKABLE velmora::CloudUsageViewModel *cloudUsage(int products);
    Q_INVOKABLE velmora::InsufficientQuotaViewModel *quota();
    Q_INVOKABLE velmora::CloudRecordsViewModel *recentCharges();
    Q_INVOKABLE velmora::CloudRecordsViewModel *recentUsages();
};

} // namespace velmora::gallery
