/*
 * Loads a list of cloud records once and turns each record into display text. The base class runs
 * the shared course: load() starts loadNow(), which looks for a token, awaits the subclass's
 * fetch() and ends in "loaded" or "failed". The subclasses supply the request and a static
 * rowFor() that formats one record. After "failed" or "notSignedIn" a later load() tries again;
 * after "loaded" it returns at once.
 */
#include "Velmora/Accounts/CloudRecordsViewModel.h"

#include "Velmora/Accounts/AccountsFormat.h"
#include "Velmora/Sheets/ErrorAlert.h"

namespace velmora {

CloudRecordsViewModel::CloudRecordsViewModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_rows(new CloudRecordRows(this)),
      m_alert(new ErrorAlert(this))
{
}

CloudRecordsViewModel::~CloudRecordsViewModel() = default;

void CloudRecordsViewModel::setState(const QString &state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged();
}

void CloudRecordsViewModel::load()
{
    QCoro::Task<> task = loadNow();
    Q_UNUSED(task); // runs on by itself, even when the page goes away
}

QCoro::Task<> CloudRecordsViewModel::loadNow()
{
    // The state is "loading" from construction on, before any request, so it cannot tell whether
    // one is running. m_fetching does, and keeps a second load() from sending the same request
    // again.
    if (m_state == QLatin1String("loaded") || m_fetching)
        co_return;
    const QString token = m_environment.cloudToken ? m_environment.cloudToken() : QString();
    if (token.isEmpty()) {
        setState(QStringLiteral("notSignedIn"));
        co_return;
    }
    // This object may be destroyed while the request is awaited, so members are used after the
    // await only once this pointer has been checked.
    QPointer<CloudRecordsViewModel> self(this);
    m_fetching = true;
    setState(QStringLiteral("loading"));
    // Kept for later rather than handled in the catch block, so that one check of self covers
    // success and failure alike before a member is touched.
    std::exception_ptr failure;
    QList<CloudRecordRows::Row> rows;
    try {
        rows = co_await fetch(VelmoraCloudClient(token, m_environment.cloudBaseURL));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_fetching = false;
    if (failure) {
        m_alert->showError(failure);
        setState(QStringLiteral("failed"));
        co_return;
    }
    // The rows go in before the state changes, so whoever reacts to "loaded" finds the list
    // filled.
    m_rows->setRows(std::move(rows));
    setState(QStringLiteral("loaded"));
}

// Ending in "loaded" also makes a load begun afterwards return at once, so no request replaces the
// given rows.
void CloudRecordsViewModel::present(QList<CloudRecordRows::Row> rows)
{
    m_rows->setRows(std::move(rows));
    setState(QStringLiteral("loaded"));
}

// ---- Recent charges ----

CloudRecentChargesViewModel::CloudRecentChargesViewModel(QObject *parent)
    : CloudRecentChargesViewModel(AccountsEnvironment::application(), parent)
{
}

CloudRecentChargesViewModel::CloudRecentChargesViewModel(AccountsEnvironment environment, QObject *parent)
    : CloudRecordsViewModel(std::move(environment), parent)
{
}

CloudRecordRows::Row CloudRecentChargesViewModel::rowFor(const VelmoraCloudClient::RecentChargeResponse &charge)
{
    CloudRecordRows::Row row;
    row.date = accounts::relativeDateTime(QDateTime::fromSecsSinceEpoch(charge.createdAt, Qt::UTC));
    row.model = charge.model;
    row.amount = accounts::dollars(charge.totalCost);
    if (charge.details) {
        // The first detail of each type counts. A second "input" matches none of the branches and
        // is skipped, so units are not summed.
        std::optional<qint64> input, cached, output;
        for (const VelmoraCloudClient::ChargeDetail &detail : *charge.details) {
            if (detail.type == QLatin1String("input") && !input)
                input = detail.units;
            else if (detail.type == QLatin1String("cached_input") && !cached)
                cached = detail.units;
            else if (detail.type == QLatin1String("output") && !output)
                output = detail.units;
        }
        // A missing input or output is written as 0, while a missing cached count drops its whole
        // part: input 100 and output 20 give "100 → 20", and 50 cached units make it "100 + 50
        // cached → 20". Without details the units stay empty.
        row.units = QString::number(input.value_or(0));
        if (cached)
            row.units += QStringLiteral(" + %1 cached").arg(*cached);
        row.units += QStringLiteral(" \u2192 ") + QString::number(output.value_or(0));
    }
    return row;
}

// The client is taken by value, so it lives in the coroutine's own frame for as long as the
// request is awaited.
QCoro::Task<QList<CloudRecordRows::Row>> CloudRecentChargesViewModel::fetch(VelmoraCloudClient client)
{
    const auto charges = co_await client.fetchRecentCharges();
    QList<CloudRecordRows::Row> rows;
    rows.reserve(charges.size());
    for (const auto &charge : charges)
        rows.append(rowFor(charge));
    co_return rows;
}

// ---- Recent usage ----

CloudRecentUsageViewModel::CloudRecentUsageViewModel(QObject *parent)
    : CloudRecentUsageViewModel(AccountsEnvironment::application(), parent)
{
}

CloudRecentUsageViewModel::CloudRecentUsageViewModel(AccountsEnvironment environment, QObject *parent)
    : CloudRecordsViewModel(std::move(environment), parent)
{
}

CloudRecordRows::Row CloudRecentUsageViewModel::rowFor(const VelmoraCloudClient::RecentUsageResponse &usage)
{
    CloudRecordRows::Row row;
    const auto moment = accounts::parseUsageDate(usage.date);
    row.date = moment ? accounts::relativeDateTime(*moment) : QObject::tr("Unknown date");
    // Without a completion count nothing follows the arrow, so a missing figure is not mistaken
    // for 0.
    row.units = QString::number(usage.promptUnit) + QStringLiteral(" \u2192 ")
        + (usage.completionUnit ? QString::number(*usage.completionUnit) : QString());
    row.model = usage.model;
    // Without a cost the amount stays empty instead of reading as 0 tokens.
    if (usage.cost)
        row.amount = QString::number(accounts::tokenCount(*usage.cost));
    return row;
}

QCoro::Task<QList<CloudRecordRows::Row>> CloudRecentUsageViewModel::fetch(VelmoraCloudClient client)
{
    const auto usages = co_await client.fetchRecentUsages();
    QList<CloudRecordRows::Row> rows;
    rows.reserve(usages.size());
    for (const auto &usage : usages)
        rows.append(rowFor(usage));
    co_return rows;
}

} // namespace velmora
