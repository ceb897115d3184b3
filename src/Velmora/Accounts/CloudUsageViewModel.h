#pragma once

// The cloud usage page: per product of the vendor cloud account, what each
// kind of service used (as tokens) and the total against the product's limit
// ("1.23M / 5.00M"), loaded each time the page is shown; and the address of
// a pre-filled support mail. Without a cloud account nothing is asked and the
// page says that no one is signed in. Main thread.

#include "Velmora/Accounts/AccountsEnvironment.h"
#include "Velmora/Sheets/ErrorAlert.h"
#include "Velmora/Accounts/VelmoraCloud.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include <optional>
#include <QtQml/qqmlregistration.h>

namespace velmora {

class CloudUsageViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(bool signedIn READ signedIn NOTIFY signedInChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // [{header, rows: [{title, symbol, value}], used, limit}]: a section per
    // product ("Usage" when there is one), rows for the kinds that were used,
    // and the total's used and limit figures.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY sectionsChanged)
    Q_PROPERTY(velmora::ErrorAlert *alert READ alert CONSTANT)

public:
    explicit CloudUsageViewModel(QObject *parent = nullptr);
    explicit CloudUsageViewModel(AccountsEnvironment environment, QObject *parent = nullptr);
    ~CloudUsageViewModel() override;

    bool signedIn() const { return m_signedIn; }
    bool loading() const { return m_loading; }
    QVariantList sections() const { return m_sections; }
    ErrorAlert *alert() const { return m_alert; }

    // The page came into view: loads the usages (nothing without a token).
    Q_INVOKABLE void refresh();
    QCoro::Task<> refreshNow();
    // Opens the support mail.
    Q_INVOKABLE void contactUs() const;
    QUrl contactLink() const;

    // Shows these products as a refresh would, and keeps them: later
    // refreshes ask nothing (the gallery).
    void present(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages);

    // The account's products, or nothing when the cloud could not be read:
    // then the alert (when it is still there) says why.
    static QCoro::Task<std::optional<QList<VelmoraCloudClient::Usages::ProductUsage>>>
    fetchProductUsages(QString token, QString baseURL, QPointer<ErrorAlert> alert);

    // The sections for these products (what `sections` shows).
    static QVariantList sectionsFor(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages);

Q_SIGNALS:
    void signedInChanged();
    void loadingChanged();
    void sectionsChanged();

private:
    void setLoading(bool value);

    AccountsEnvironment m_environment;
    ErrorAlert *m_alert;
    bool m_signedIn = false;
    bool m_loading = false;
    QVariantList m_sections;
    bool m_presented = false;
};

} // namespace velmora
