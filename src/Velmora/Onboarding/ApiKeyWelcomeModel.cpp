/*
 * Takes a typed OpenAI key through a remote check and into the credentials store. getStarted()
 * starts a coroutine that waits for the answer, then either reports an error or stores the key,
 * announces it and dismisses the sheet. The validating flag spans that whole run and keeps a
 * second one from starting.
 */
#include "Velmora/Onboarding/ApiKeyWelcomeModel.h"

#include "Foundation/Error.h"
#include "LLMClients/VendorClients/OpenAIClient.h"
#include "Velmora/AppShell/Constants.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Sheets/GlobalSheet.h"

namespace velmora {

ApiKeyWelcomeModel::ApiKeyWelcomeModel(QObject *parent)
    : ApiKeyWelcomeModel(Credentials::shared(), GlobalSheet::shared(), std::nullopt, parent)
{
}

ApiKeyWelcomeModel::ApiKeyWelcomeModel(Credentials &credentials, GlobalSheet &sheet, std::optional<QString> domain,
                                       QObject *parent)
    : QObject(parent), m_credentials(credentials), m_sheet(sheet), m_domain(std::move(domain))
{
}

void ApiKeyWelcomeModel::setApiKey(const QString &key)
{
    const QString trimmed = key.trimmed();
    // With "abc" stored, pasting "abc" plus a line break changes nothing here, yet the field has
    // to be made to read the property again.
    if (trimmed == m_apiKey) {
        // The field still shows the untrimmed text: tell it the stored one.
        if (trimmed != key)
            Q_EMIT apiKeyChanged();
        return;
    }
    m_apiKey = trimmed;
    Q_EMIT apiKeyChanged();
}

void ApiKeyWelcomeModel::setShowError(bool shown)
{
    if (m_showError == shown)
        return;
    m_showError = shown;
    Q_EMIT errorChanged();
}

QString ApiKeyWelcomeModel::apiKeysPageURL()
{
    return AppConstant::openAIAPIKeysURL().toString();
}

void ApiKeyWelcomeModel::setValidating(bool validating)
{
    if (m_validating == validating)
        return;
    m_validating = validating;
    Q_EMIT validatingChanged();
}

void ApiKeyWelcomeModel::fail(const QString &message)
{
    // Message and flag are both set before the signal, since the two properties share it and
    // observers read them together.
    m_errorMessage = message;
    m_showError = true;
    Q_EMIT errorChanged();
}

void ApiKeyWelcomeModel::getStarted()
{
    // One check at a time: a second outcome could close the sheet after a
    // failure was shown, or keep an older key over a newer one.
    if (m_validating)
        return;
    if (m_apiKey.isEmpty()) {
        fail(tr("Paste your API key first."));
        return;
    }
    // Set before the call because the coroutine starts running at once; set afterwards, it could
    // overwrite the false of a check that had already finished.
    setValidating(true);
    check(QPointer<ApiKeyWelcomeModel>(this), m_apiKey);
}

// Static, with its arguments by value, because the model may be destroyed during the wait. The
// copied key also means that the key stored is the one checked, even if the field was edited
// meanwhile.
QCoro::Task<> ApiKeyWelcomeModel::check(QPointer<ApiKeyWelcomeModel> self, QString key)
{
    const OpenAIClient client(key, self->m_domain);
    const LLMClient::TestResult result = co_await client.checkAPIKey();
    if (!self)
        co_return;
    if (!result.success) {
        self->fail(result.message);
        self->setValidating(false);
        co_return;
    }
    // getStarted() drops the returned task, so an exception leaving this coroutine would reach
    // nobody; it is shown as an error instead.
    try {
        self->m_credentials.setValue(StorageKey::apiKey, key);
    } catch (const std::exception &e) {
        self->fail(tr("The key works, but the keyring did not keep it: %1").arg(velmora::errorMessage(e)));
        self->setValidating(false);
        co_return;
    }
    // The flag is still true during the signal and the dismissal, so a getStarted() called from a
    // handler returns without starting another check.
    Q_EMIT self->accepted();
    self->m_sheet.dismiss();
    self->setValidating(false);
}

} // namespace velmora
