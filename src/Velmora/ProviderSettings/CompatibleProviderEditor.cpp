/*
 * Applies edits from the page to a provider record and derives from it the address that chat
 * requests use. Setters go through the base class's change() with a small function that alters one
 * field. The address is normalized by the normalize() override and not in the setter, so the
 * user's typing is left alone, and checking works on storedRecord().
 */
#include "Velmora/ProviderSettings/CompatibleProviderEditor.h"

#include "LLMClients/ChatCompletions/OpenAICompatibleProtocol.h"
#include "Velmora/ProviderSettings/EndpointAddress.h"
#include "Velmora/Providers/LLMProviderSettings.h"

namespace velmora {

CompatibleProviderEditor::CompatibleProviderEditor(Arguments arguments, std::optional<OpenAICompatibleSettings> settings,
                                                   ProviderSettingsEnvironment environment, QObject *parent)
    : ProviderRecordEditor(std::move(arguments), std::move(settings), std::move(environment), parent)
{
}

void CompatibleProviderEditor::setBaseURL(const QString &url)
{
    change([&](OpenAICompatibleSettings &s) { s.baseURL = url; });
}

QString CompatibleProviderEditor::requestURL() const
{
    if (!m_settings)
        return {};
    const OpenAICompatibleSettings record = storedRecord();
    if (record.baseURL.isEmpty())
        return {};
    try {
        // A client is built only to ask it for the URL, so the address shown comes from the same
        // code that composes requests. Failure to build one is caught below and shows as an empty
        // address.
        const auto client = LLMProviderSettings::compatible(record.vendor, record).makeClient();
        if (const auto *protocol = dynamic_cast<const OpenAICompatibleProtocol *>(client.get()))
            return protocol->url(OpenAIEndpoint::chatCompletions, std::nullopt).toString();
    } catch (...) {
        return {}; // an address no request can go to
    }
    // A client that speaks another protocol builds its paths itself.
    return record.baseURL;
}

void CompatibleProviderEditor::setKey(const QString &key)
{
    const QString trimmed = trimmedSpacesAndTabs(key);
    change([&](OpenAICompatibleSettings &s) { s.AuthorizationValue = trimmed; });
    // The field still holds the typed text, such as "abc " where "abc" is stored; the signal makes
    // its binding read the trimmed key back.
    if (trimmed != key)
        Q_EMIT settingsChanged();
}

void CompatibleProviderEditor::setAuthorizationHeader(const QString &header)
{
    change([&](OpenAICompatibleSettings &s) { s.AuthorizationHeader = header; });
}

void CompatibleProviderEditor::setUseResponsesAPI(bool on)
{
    change([&](OpenAICompatibleSettings &s) { s.useResponsesAPI = on; });
}

void CompatibleProviderEditor::setAllowInsecureSendKey(bool on)
{
    change([&](OpenAICompatibleSettings &s) { s.allowInsecureSendKey = on; });
}

QString CompatibleProviderEditor::requiredField() const
{
    // Normalized first, so an address of spaces alone counts as empty.
    return m_settings ? normalizedEndpointAddress(m_settings->baseURL) : QString();
}

void CompatibleProviderEditor::normalize(OpenAICompatibleSettings &record) const
{
    record.baseURL = normalizedEndpointAddress(record.baseURL);
}

QCoro::Task<> CompatibleProviderEditor::checkRecord(std::stop_token stop)
{
    return storedRecord().validate(std::move(stop));
}

} // namespace velmora
