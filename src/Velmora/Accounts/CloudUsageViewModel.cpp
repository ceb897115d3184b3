/*
 * Asks the cloud what each product used, shapes the answer into sections of ready-made text, and
 * builds the address of a support mail. refresh() starts refreshNow(), which brings the signed-in
 * flag up to date, awaits fetchProductUsages() and replaces the sections if there is an answer.
 * The fetch is static and reports to the alert it is given, so other view models can use it too.
 */
#include "Velmora/Accounts/CloudUsageViewModel.h"

#include "Velmora/Accounts/AccountsFormat.h"
#include "Velmora/AppShell/AppSupport.h"
#include "Velmora/AppShell/Features.h"
#include "Velmora/Sheets/ErrorAlert.h"

#include <QCoreApplication>
#include <QSysInfo>

namespace velmora {

namespace {

// An environment without the callback counts as signed out, just like an empty token.
QString cloudToken(const AccountsEnvironment &environment)
{
    return environment.cloudToken ? environment.cloudToken() : QString();
}

QVariantList rowsFor(const VelmoraCloudClient::Usage &usage)
{
    struct Kind {
        const char *title;
        const char *symbol;
        double cost;
    };
    // QT_TRANSLATE_NOOP merely marks the titles for the translation tools; the lookup is the
    // translate() call below. Both must name the same context, or the titles stay untranslated.
    const Kind kinds[] = {
        {QT_TRANSLATE_NOOP("CloudUsageScreen", "Chat"), "message", usage.chat},
        {QT_TRANSLATE_NOOP("CloudUsageScreen", "Transcription"), "message.and.waveform", usage.transcription},
        {QT_TRANSLATE_NOOP("CloudUsageScreen", "Speech"), "person.wave.2", usage.speech},
        {QT_TRANSLATE_NOOP("CloudUsageScreen", "Image"), "paintpalette", usage.image},
        {QT_TRANSLATE_NOOP("CloudUsageScreen", "Embedding"), "aqi.medium", usage.embedding},
        {QT_TRANSLATE_NOOP("CloudUsageScreen", "Tool"), "wrench.and.screwdriver", usage.tool},
    };
    QVariantList rows;
    for (const Kind &kind : kinds) {
        // Unused kinds get no row: a product with costs for chat alone shows one. The test is on
        // the cost itself, before it becomes tokens.
        if (kind.cost == 0)
            continue;
        rows.append(QVariantMap{
            {QStringLiteral("title"), QCoreApplication::translate("CloudUsageScreen", kind.title)},
            {QStringLiteral("symbol"), QString::fromLatin1(kind.symbol)},
            {QStringLiteral("value"), accounts::groupedInteger(accounts::tokenCount(kind.cost))},
        });
    }
    return rows;
}

} // namespace

CloudUsageViewModel::CloudUsageViewModel(QObject *parent)
    : CloudUsageViewModel(AccountsEnvironment::application(), parent)
{
}

CloudUsageViewModel::CloudUsageViewModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_alert(new ErrorAlert(this))
{
    // Set without a signal, since nothing can be connected to an object still under construction.
    m_signedIn = !cloudToken(m_environment).isEmpty();
}

CloudUsageViewModel::~CloudUsageViewModel() = default;

// A product that used nothing still gets its section, with an empty list of rows. The rows carry
// grouped figures, the totals compact ones.
QVariantList CloudUsageViewModel::sectionsFor(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages)
{
    QVariantList sections;
    for (const auto &product : usages) {
        sections.append(QVariantMap{
            {QStringLiteral("header"), usages.size() == 1 ? QStringLiteral("Usage") : product.displayName()},
            {QStringLiteral("rows"), rowsFor(product.usage)},
            {QStringLiteral("used"), accounts::compactTokenCount(accounts::tokenCount(product.usage.total()))},
            {QStringLiteral("limit"), accounts::compactTokenCount(accounts::tokenCount(product.limit))},
        });
    }
    return sections;
}

void CloudUsageViewModel::present(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages)
{
    // Together with the flag below this lets the page show the products without an account:
    // refreshNow() returns before it looks at the token, so it cannot set signedIn back to false.
    m_presented = true;
    if (!m_signedIn) {
        m_signedIn = true;
        Q_EMIT signedInChanged();
    }
    m_sections = sectionsFor(usages);
    Q_EMIT sectionsChanged();
}

void CloudUsageViewModel::setLoading(bool value)
{
    if (value == m_loading)
        return;
    m_loading = value;
    Q_EMIT loadingChanged();
}

void CloudUsageViewModel::refresh()
{
    QCoro::Task<> task = refreshNow();
    Q_UNUSED(task); // runs on by itself
}

QCoro::Task<> CloudUsageViewModel::refreshNow()
{
    if (m_presented)
        co_return;
    const QString token = cloudToken(m_environment);
    const bool signedIn = !token.isEmpty();
    if (signedIn != m_signedIn) {
        m_signedIn = signedIn;
        Q_EMIT signedInChanged();
    }
    if (!signedIn)
        co_return;
    QPointer<CloudUsageViewModel> self(this);
    setLoading(true);
    // The fetch gets its own copies of the token and address and a guarded pointer to the alert,
    // so it can run to its end even if this object is destroyed meanwhile.
    const auto usages = co_await fetchProductUsages(token, m_environment.cloudBaseURL, m_alert);
    if (!self)
        co_return;
    if (usages) { // else what was shown stays
        m_sections = sectionsFor(*usages);
        Q_EMIT sectionsChanged();
    }
    // Reached after a failed request too, because fetchProductUsages() catches the failure and
    // returns nothing; otherwise the page would go on showing that it loads.
    setLoading(false);
}

QCoro::Task<std::optional<QList<VelmoraCloudClient::Usages::ProductUsage>>>
CloudUsageViewModel::fetchProductUsages(QString token, QString baseURL, QPointer<ErrorAlert> alert)
{
    const VelmoraCloudClient client(std::move(token), std::move(baseURL));
    std::exception_ptr failure;
    try {
        co_return co_await client.fetchProductUsages();
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked after the await, as the alert's owner may have gone in the meantime. The failure is
    // then dropped, and the caller still gets nothing as its answer.
    if (alert)
        alert->showError(failure);
    co_return std::nullopt;
}

QUrl CloudUsageViewModel::contactLink() const
{
    AppSupport::MailFacts facts;
    facts.inChina = Features::shared().inChina();
    // Without the callback this stays unset, which is distinct from a known but empty list of
    // vendors.
    facts.providerVendorNames = m_environment.providerVendorNames ? m_environment.providerVendorNames()
                                                                  : std::optional<QStringList>();
    // A token made of blanks alone counts as signed out in the mail.
    facts.cloudSignedIn = !cloudToken(m_environment).trimmed().isEmpty();
    facts.appVersion = appVersionText();
    facts.systemVersion = QSysInfo::prettyProductName();
    return AppSupport::supportMailURL(facts);
}

void CloudUsageViewModel::contactUs() const
{
    // Without an openUrl callback the call does nothing.
    if (m_environment.openUrl)
        m_environment.openUrl(contactLink());
}

} // namespace velmora
