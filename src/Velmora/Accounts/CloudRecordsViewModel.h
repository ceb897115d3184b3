#pragma once

// The cloud's recent charges and recent usage pages: a list loaded once, the
// first time the page is shown with a cloud account, and kept. Until then the
// page shows that it loads, that no one is signed in (no request is made
// without a token), or that the load failed (the alert says why, and the
// page offers to try again). Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"
#include "Velmora/Accounts/CloudRecordRows.h"
#include "Velmora/Accounts/VelmoraCloud.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class CloudRecordsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the charges or the usage list")

    // "loading", "notSignedIn", "failed" or "loaded".
    Q_PROPERTY(QString state READ state NOTIFY stateChanged)
    Q_PROPERTY(velmora::CloudRecordRows *rows READ rows CONSTANT)
    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)

public:
    ~CloudRecordsViewModel() override;

    QString state() const { return m_state; }
    CloudRecordRows *rows() const { return m_rows; }
    ErrorAlert *alert() const { return m_alert; }

    // The page came into view: loads unless the list is there already.
    Q_INVOKABLE void load();
    QCoro::Task<> loadNow();
    // Shows these rows as a load would (the gallery).
    void present(QList<CloudRecordRows::Row> rows);

Q_SIGNALS:
    void stateChanged();

protected:
    CloudRecordsViewModel(AccountsEnvironment environment, QObject *parent);
    virtual QCoro::Task<QList<CloudRecordRows::Row>> fetch(VelmoraCloudClient client) = 0;

private:
    void setState(const QString &state);

    AccountsEnvironment m_environment;
    CloudRecordRows *m_rows;
    ErrorAlert *m_alert;
    QString m_state = QStringLiteral("loading");
    bool m_fetching = false;
};

// The charges: "‹date›  ‹input› → ‹output›" over "‹model›  $‹cost›".
class CloudRecentChargesViewModel : public CloudRecordsViewModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit CloudRecentChargesViewModel(QObject *parent = nullptr);
    explicit CloudRecentChargesViewModel(AccountsEnvironment environment, QObject *parent = nullptr);

    // Input units count the cached ones apart ("100 + 50 cached → 20"), so
    // neither hides the other.
    static CloudRecordRows::Row rowFor(const VelmoraCloudClient::RecentChargeResponse &charge);

protected:
    QCoro::Task<QList<CloudRecordRows::Row>> fetch(VelmoraCloudClient client) override;
};

// The usage records: "‹date›  ‹prompt› → ‹completion›" over "‹model›  ‹tokens›".
class CloudRecentUsageViewModel : public CloudRecordsViewModel {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit CloudRecentUsageViewModel(QObject *parent = nullptr);
    explicit CloudRecentUsageViewModel(AccountsEnvironment environment, QObject *parent = nullptr);

    // A date the cloud wrote in no ISO form is shown as unknown, never as now.
    static CloudRecordRows::Row rowFor(const VelmoraCloudClient::RecentUsageResponse &usage);

protected:
    QCoro::Task<QList<CloudRecordRows::Row>> fetch(VelmoraCloudClient client) override;
};

} // namespace velmora
