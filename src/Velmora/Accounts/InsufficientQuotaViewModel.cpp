/*
 * Sums an account's costs over its products, by kind and in all, and gives the sums as grouped
 * token text. load() starts loadNow(), which fetches through CloudUsageViewModel and passes the
 * answer to add(); present() calls add() directly and turns later load() calls off. A failed fetch
 * shows in the alert and leaves the figures as they were.
 */
#include "Velmora/Accounts/InsufficientQuotaViewModel.h"

#include "Velmora/Accounts/AccountsFormat.h"
#include "Velmora/Accounts/CloudUsageViewModel.h"
#include "Velmora/Sheets/ErrorAlert.h"

namespace velmora {

InsufficientQuotaViewModel::InsufficientQuotaViewModel(QObject *parent)
    : InsufficientQuotaViewModel(AccountsEnvironment::application(), parent)
{
}

InsufficientQuotaViewModel::InsufficientQuotaViewModel(AccountsEnvironment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment)), m_alert(new ErrorAlert(this))
{
}

InsufficientQuotaViewModel::~InsufficientQuotaViewModel() = default;

QString InsufficientQuotaViewModel::imagesText() const
{
    return accounts::groupedInteger(accounts::tokenCount(m_images));
}

QString InsufficientQuotaViewModel::chatText() const
{
    return accounts::groupedInteger(accounts::tokenCount(m_chat));
}

QString InsufficientQuotaViewModel::voiceChatText() const
{
    return accounts::groupedInteger(accounts::tokenCount(m_voiceChat));
}

QString InsufficientQuotaViewModel::totalUsedText() const
{
    // Already in tokens, unlike the three cost sums above, so it is not converted again.
    return accounts::groupedInteger(m_totalUsed);
}

void InsufficientQuotaViewModel::add(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages)
{
    // One signal covers the whole list, and none is sent when no figure moved.
    bool changed = false;
    for (const auto &product : usages) {
        const VelmoraCloudClient::Usage &u = product.usage;
        if (u.image != 0) {
            m_images += u.image;
            changed = true;
        }
        if (u.chat != 0) {
            m_chat += u.chat;
            changed = true;
        }
        // Voice chat is transcription and speech together: costs of 0.25 and 0.5 add 0.75.
        if (const double voice = u.transcription + u.speech; voice != 0) {
            m_voiceChat += voice;
            changed = true;
        }
        // The total counts tokens per product: a used-up account can hold
        // absurd figures, so it is held at the 64-bit bounds rather than wrapping.
        const qint64 total = accounts::saturatingAdd(m_totalUsed, accounts::tokenCount(u.total()));
        // Compared with the old value rather than with zero: a total already held at the upper
        // bound stays the same after a further addition and counts as unchanged.
        changed = changed || total != m_totalUsed;
        m_totalUsed = total;
    }
    if (changed)
        Q_EMIT usageChanged();
}

void InsufficientQuotaViewModel::present(const QList<VelmoraCloudClient::Usages::ProductUsage> &usages)
{
    m_presented = true;
    add(usages);
}

void InsufficientQuotaViewModel::load()
{
    // The check is here and not in loadNow(), which asks the cloud even after present() when
    // called directly.
    if (m_presented)
        return;
    QCoro::Task<> task = loadNow();
    Q_UNUSED(task); // runs on by itself
}

QCoro::Task<> InsufficientQuotaViewModel::loadNow()
{
    QPointer<InsufficientQuotaViewModel> self(this);
    const auto usages = co_await CloudUsageViewModel::fetchProductUsages(
        m_environment.cloudToken ? m_environment.cloudToken() : QString(), m_environment.cloudBaseURL, m_alert);
    // The fetch has already reported its own failure, so all that remains is to see that this
    // object still exists and that an answer came.
    if (self && usages)
        add(*usages);
}

} // namespace velmora
