#pragma once

// The editor of a provider at an endpoint of the user's choosing: any
// OpenAI-compatible or Claude-compatible server, or an Ollama server. The base
// address field keeps the text as typed; what is checked and stored is its one
// form (scheme, end slashes, a doubled "/v1"), and the page shows the address
// the chat requests will go to. An address of white space alone is no address.

#include "Velmora/ProviderSettings/ProviderRecordEditor.h"
#include "Velmora/Providers/OpenAICompatibleSettings.h"

namespace velmora {

class CompatibleProviderEditor : public ProviderRecordEditor<OpenAICompatibleSettings> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Editors are made by the provider lists")

    Q_PROPERTY(QString baseURL READ baseURL WRITE setBaseURL NOTIFY settingsChanged)
    // The address of the chat endpoint the typed base address leads to.
    Q_PROPERTY(QString requestURL READ requestURL NOTIFY settingsChanged)
    Q_PROPERTY(bool showKey READ showKey NOTIFY settingsChanged)
    // Stored without spaces and tabs at either end.
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY settingsChanged)
    Q_PROPERTY(bool showHeader READ showHeader NOTIFY settingsChanged)
    Q_PROPERTY(QString authorizationHeader READ authorizationHeader WRITE setAuthorizationHeader NOTIFY settingsChanged)
    Q_PROPERTY(bool showResponsesToggle READ showResponsesToggle NOTIFY settingsChanged)
    Q_PROPERTY(bool useResponsesAPI READ useResponsesAPI WRITE setUseResponsesAPI NOTIFY settingsChanged)
    // Whether the key may travel unencrypted to a server elsewhere over plain
    // http; off unless the user turns it on. Loopback addresses never need it.
    Q_PROPERTY(bool showInsecureKeyToggle READ showInsecureKeyToggle NOTIFY settingsChanged)
    Q_PROPERTY(bool allowInsecureSendKey READ allowInsecureSendKey WRITE setAllowInsecureSendKey NOTIFY settingsChanged)

public:
    CompatibleProviderEditor(Arguments arguments, std::optional<OpenAICompatibleSettings> settings,
                             ProviderSettingsEnvironment environment, QObject *parent = nullptr);

    QString kind() const override { return QStringLiteral("compatible"); }
    QString baseURL() const { return m_settings ? m_settings->baseURL : QString(); }
    void setBaseURL(const QString &url);
    QString requestURL() const;
    bool showKey() const { return m_settings && m_settings->AuthorizationValue.has_value(); }
    QString key() const { return m_settings ? m_settings->AuthorizationValue.value_or(QString()) : QString(); }
    void setKey(const QString &key);
    bool showHeader() const { return m_settings && m_settings->AuthorizationHeader.has_value(); }
    QString authorizationHeader() const
    {
        return m_settings ? m_settings->AuthorizationHeader.value_or(QString()) : QString();
    }
    void setAuthorizationHeader(const QString &header);
    bool showResponsesToggle() const { return m_settings && m_settings->vendor == LLMVendor::openaiCompatible; }
    bool useResponsesAPI() const { return m_settings && m_settings->useResponsesAPI; }
    void setUseResponsesAPI(bool on);
    bool showInsecureKeyToggle() const { return showKey(); }
    bool allowInsecureSendKey() const { return m_settings && m_settings->allowInsecureSendKey.value_or(false); }
    void setAllowInsecureSendKey(bool on);

protected:
    QString requiredField() const override;
    bool customModelsSectionShown() const override { return m_settings && m_settings->customModels.has_value(); }
    bool browseShown() const override { return true; }
    void normalize(OpenAICompatibleSettings &record) const override;
    QCoro::Task<> checkRecord(std::stop_token stop) override;
};

} // namespace velmora
