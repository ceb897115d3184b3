/*
 * Edits the settings record of a provider reached with an API key and offers it to the page as
 * properties. The setters pass a small mutation to change(), while the getters read m_settings,
 * which may be absent, and then answer with an empty or false value. A check works on a copy of
 * the record: it validates the copy and, for Azure, asks a replaceable lister for the deployments
 * and writes them back as the model mapping. The coroutines are static and hold copies or a
 * guarded pointer, because the editor may be destroyed while they wait.
 */
#include "Velmora/ProviderSettings/KeyBasedProviderEditor.h"

#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"
#include "LLMClients/EndpointURL.h"
#include "LLMClients/VendorClients/AzureOpenAIClient.h"
#include "Velmora/ProviderSettings/EndpointAddress.h"
#include "Velmora/Providers/LLMProviderSettings.h"

#include <initializer_list>

namespace velmora {

namespace {

bool oneOf(LLMVendor vendor, std::initializer_list<LLMVendor> vendors)
{
    return std::find(vendors.begin(), vendors.end(), vendor) != vendors.end();
}

// The client of these vendors puts "/v1" behind the custom domain itself.
bool appendsVersion(LLMVendor vendor)
{
    return vendor == LLMVendor::openai;
}

} // namespace

KeyBasedProviderEditor::KeyBasedProviderEditor(Arguments arguments, std::optional<APIKeyProviderSettings> settings,
                                               ProviderSettingsEnvironment environment, QObject *parent)
    : ProviderRecordEditor(std::move(arguments), std::move(settings), std::move(environment), parent),
      m_listDeployments(&KeyBasedProviderEditor::listAzureDeployments)
{
}

QCoro::Task<QList<QPair<QString, QString>>> KeyBasedProviderEditor::listAzureDeployments(APIKeyProviderSettings record,
                                                                                       std::stop_token stop)
{
    // The listing names every deployment itself: the client starts without any.
    record.modelMapping = QMap<QString, QString>();
    // Both changes touch the by-value parameter, so the caller's record keeps its own mapping and
    // domain.
    record.customDomain = record.customDomain.value_or(QString());
    // This pointer owns the client for the whole coroutine; the raw pointer cast from it below
    // must stay valid across the wait for the listing.
    const std::shared_ptr<LLMClient> client = LLMProviderSettings(LLMVendor::azure, record).makeClient();
    const auto *azure = dynamic_cast<const AzureOpenAIClient *>(client.get());
    // A client of another type gives an empty list, not an error.
    if (!azure)
        co_return {};
    const AzureOpenAIClient::Deployments listing = co_await azure->listDeployments(std::move(stop));
    QList<QPair<QString, QString>> deployments;
    for (const auto &entry : listing.data)
        deployments.append({entry.id, entry.model});
    co_return deployments;
}

void KeyBasedProviderEditor::setKey(const QString &key)
{
    // With "abc" stored, typing "abc " trims to the same key; the record's text then differs from
    // the field's, and the extra signal below makes the field drop the space.
    const QString trimmed = trimmedSpacesAndTabs(key);
    change([&](APIKeyProviderSettings &s) { s.key = trimmed; });
    // The field may show spaces the record dropped: have it read the record again.
    if (m_settings && m_settings->key != key)
        Q_EMIT settingsChanged();
}

void KeyBasedProviderEditor::setCustomDomain(const QString &domain)
{
    // Clearing the field stores an empty domain, not an absent one, so showCustomDomain() stays
    // true and the field remains on the page.
    change([&](APIKeyProviderSettings &s) { s.customDomain = domain; });
}

QString KeyBasedProviderEditor::requestURL() const
{
    if (!m_settings)
        return {};
    const APIKeyProviderSettings record = storedRecord();
    // Past this test the optional is known to hold a value, which the dereference for the
    // Responses address relies on.
    if (record.customDomain.value_or(QString()).isEmpty())
        return {};
    try {
        // The real client builds the address where it can, so the page shows what that client
        // would use; the Responses address is put together by hand because the cast does not cover
        // it.
        const auto client = LLMProviderSettings(record.vendor, record).makeClient();
        if (const auto *protocol = dynamic_cast<const OpenAICompatibleProtocol *>(client.get()))
            return protocol->url(OpenAIEndpoint::chatCompletions, record.testModel()).toString();
        // OpenAI's Responses interface lives beside chat completions.
        if (record.vendor == LLMVendor::openai && record.useResponsesAPI)
            return makeEndpointURL(*record.customDomain, std::nullopt, QStringLiteral("/v1/responses")).toString();
    } catch (...) {
        // An address the client cannot use: the check will say so.
    }
    return {};
}

void KeyBasedProviderEditor::setUseResponsesAPI(bool on)
{
    change([&](APIKeyProviderSettings &s) { s.useResponsesAPI = on; });
}

bool KeyBasedProviderEditor::showDeployments() const
{
    return m_settings && oneOf(m_settings->vendor, {LLMVendor::azure, LLMVendor::volcano});
}

QVariantList KeyBasedProviderEditor::modelMapping() const
{
    // An absent mapping and an empty one both give no rows; hasModelMapping() tells them apart.
    QVariantList rows;
    if (!m_settings || !m_settings->modelMapping)
        return rows;
    for (auto it = m_settings->modelMapping->cbegin(); it != m_settings->modelMapping->cend(); ++it)
        rows.append(QVariantMap{{QStringLiteral("key"), it.key()}, {QStringLiteral("value"), it.value()}});
    return rows;
}

void KeyBasedProviderEditor::setNewModelMappingKey(const QString &text)
{
    // Setting the same text again stays silent. The signal below also serves canAddModelMapping,
    // so the add button follows the typing.
    if (m_newModelMappingKey == text)
        return;
    m_newModelMappingKey = text;
    Q_EMIT newModelMappingChanged();
}

void KeyBasedProviderEditor::setNewModelMappingValue(const QString &text)
{
    if (m_newModelMappingValue == text)
        return;
    m_newModelMappingValue = text;
    Q_EMIT newModelMappingChanged();
}

void KeyBasedProviderEditor::addModelMapping(const QString &key, const QString &value)
{
    const QString trimmedKey = trimmedSpacesAndTabs(key);
    const QString trimmedValue = trimmedSpacesAndTabs(value);
    if (trimmedKey.isEmpty() || trimmedValue.isEmpty())
        return;
    // The lambda captures locals by reference, so it must run before this method returns.
    change([&](APIKeyProviderSettings &s) {
        if (!s.modelMapping)
            s.modelMapping = QMap<QString, QString>();
        s.modelMapping->insert(trimmedKey, trimmedValue);
    });
}

void KeyBasedProviderEditor::addModelMappingFromFields()
{
    if (!canAddModelMapping())
        return;
    // Fields holding only spaces pass the test above, add no entry here and are emptied all the
    // same.
    addModelMapping(m_newModelMappingKey, m_newModelMappingValue);
    // Cleared directly, not through the setters, so that one signal covers both fields.
    m_newModelMappingKey.clear();
    m_newModelMappingValue.clear();
    Q_EMIT newModelMappingChanged();
}

void KeyBasedProviderEditor::removeModelMapping(const QString &key)
{
    change([&](APIKeyProviderSettings &s) {
        if (s.modelMapping)
            s.modelMapping->remove(key); // the map stays, even empty
    });
}

bool KeyBasedProviderEditor::customModelsSectionShown() const
{
    return m_settings
        && oneOf(m_settings->vendor,
                 {LLMVendor::openai, LLMVendor::anthropic, LLMVendor::gemini, LLMVendor::openRouter, LLMVendor::groq,
                  LLMVendor::moonshot, LLMVendor::reka, LLMVendor::githubModels, LLMVendor::qwen, LLMVendor::xAI,
                  LLMVendor::zhipu, LLMVendor::volcanoBots, LLMVendor::siliconflow, LLMVendor::poe,
                  LLMVendor::minimax});
}

// A subset of the vendors above: volcanoBots, siliconflow and minimax take custom models but get
// no browse button. showBrowse() also requires the custom models section, so a vendor listed here
// alone would show nothing.
bool KeyBasedProviderEditor::browseShown() const
{
    return m_settings
        && oneOf(m_settings->vendor,
                 {LLMVendor::openai, LLMVendor::anthropic, LLMVendor::gemini, LLMVendor::openRouter, LLMVendor::groq,
                  LLMVendor::moonshot, LLMVendor::reka, LLMVendor::githubModels, LLMVendor::qwen, LLMVendor::xAI,
                  LLMVendor::zhipu, LLMVendor::poe});
}

void KeyBasedProviderEditor::normalize(APIKeyProviderSettings &record) const
{
    if (!record.customDomain)
        return;
    // A secure address loses its scheme and end slashes; any address loses
    // its white space and, where the client appends "/v1" itself, a "/v1" of
    // its own.
    QString domain = normalizedCustomDomain(record.customDomain->trimmed(), appendsVersion(record.vendor));
    // The version is put back when the address is built: requestURL() adds "/v1/responses", so a
    // domain still ending in "/v1" would carry the version twice.
    if (appendsVersion(record.vendor))
        domain = withoutTrailingVersion(domain);
    record.customDomain = domain;
}

QCoro::Task<> KeyBasedProviderEditor::checkRecord(std::stop_token stop)
{
    return checkAndLoadDeployments(QPointer<KeyBasedProviderEditor>(this), storedRecord(), std::move(stop));
}

QCoro::Task<> KeyBasedProviderEditor::checkAndLoadDeployments(QPointer<KeyBasedProviderEditor> self,
                                                              APIKeyProviderSettings record, std::stop_token stop)
{
    // A failed validation leaves here as an exception, which runValidation() in the base class
    // turns into the alert; the mapping is then untouched.
    co_await record.validate(stop);
    // The editor may have gone during the wait, so the guard is tested before its lister is read.
    if (record.vendor != LLMVendor::azure || !self || !self->m_listDeployments)
        co_return;
    // A successful check of an Azure resource reads its deployments into the
    // mapping, replacing whatever was there.
    const DeploymentLister list = self->m_listDeployments;
    // The local copy of the lister stays alive through this wait even if the editor is destroyed
    // or given another lister.
    const auto deployments = co_await list(record, stop);
    // A check cancelled during the listing must not change the record any more.
    if (!self || stop.stop_requested())
        co_return;
    // Of two entries with the same deployment name the later one wins, and an empty listing leaves
    // a mapping that is present but empty.
    QMap<QString, QString> mapping;
    for (const auto &[deployment, model] : deployments)
        mapping.insert(deployment, model);
    self->change([&](APIKeyProviderSettings &s) { s.modelMapping = mapping; });
}

} // namespace velmora
