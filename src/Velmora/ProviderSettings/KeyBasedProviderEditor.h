#pragma once

// The editor of a provider reached with an API key at its vendor's service
// (OpenAI, Anthropic, Gemini, Azure, Groq, ... 22 vendors): the key, a custom
// domain for the vendors that take one, the Responses switch of OpenAI, the
// custom models of the vendors that list models, and for Azure and Volcano the
// deployments: which deployment or endpoint id serves which model.

#include "Velmora/ProviderSettings/ProviderRecordEditor.h"
#include "Velmora/Providers/APIKeyProviderSettings.h"

#include <QVariantList>

#include <functional>

namespace velmora {

class KeyBasedProviderEditor : public ProviderRecordEditor<APIKeyProviderSettings> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Editors are made by the provider lists")

    // Stored without spaces and tabs at either end.
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY settingsChanged)
    Q_PROPERTY(bool showCustomDomain READ showCustomDomain NOTIFY settingsChanged)
    Q_PROPERTY(QString customDomain READ customDomain WRITE setCustomDomain NOTIFY settingsChanged)
    // Where the check and the chats are sent with the custom domain; empty
    // without one.
    Q_PROPERTY(QString requestURL READ requestURL NOTIFY settingsChanged)
    Q_PROPERTY(bool showResponsesToggle READ showResponsesToggle NOTIFY settingsChanged)
    Q_PROPERTY(bool useResponsesAPI READ useResponsesAPI WRITE setUseResponsesAPI NOTIFY settingsChanged)

    // ---- Deployments (Azure, Volcano) ----
    Q_PROPERTY(bool showDeployments READ showDeployments NOTIFY settingsChanged)
    // The heading row and the entries: only once a mapping exists.
    Q_PROPERTY(bool hasModelMapping READ hasModelMapping NOTIFY settingsChanged)
    // [{key, value}] by key.
    Q_PROPERTY(QVariantList modelMapping READ modelMapping NOTIFY settingsChanged)
    Q_PROPERTY(QString newModelMappingKey READ newModelMappingKey WRITE setNewModelMappingKey NOTIFY
                   newModelMappingChanged)
    Q_PROPERTY(QString newModelMappingValue READ newModelMappingValue WRITE setNewModelMappingValue NOTIFY
                   newModelMappingChanged)
    Q_PROPERTY(bool canAddModelMapping READ canAddModelMapping NOTIFY newModelMappingChanged)

public:
    // An Azure resource's deployments, deployment name -> model, in the
    // resource's order. The default asks the resource with the record's key.
    using DeploymentLister =
        std::function<QCoro::Task<QList<QPair<QString, QString>>>(APIKeyProviderSettings, std::stop_token)>;

    // Lists the deployments of the resource at the record's custom domain,
    // with the record's key, as the provider's own client would reach it.
    static QCoro::Task<QList<QPair<QString, QString>>> listAzureDeployments(APIKeyProviderSettings record,
                                                                           std::stop_token stop);

    KeyBasedProviderEditor(Arguments arguments, std::optional<APIKeyProviderSettings> settings,
                           ProviderSettingsEnvironment environment, QObject *parent = nullptr);

    QString kind() const override { return QStringLiteral("keyBased"); }
    QString key() const { return m_settings ? m_settings->key : QString(); }
    void setKey(const QString &key);
    bool showCustomDomain() const { return m_settings && m_settings->customDomain.has_value(); }
    QString customDomain() const { return m_settings ? m_settings->customDomain.value_or(QString()) : QString(); }
    // Kept as typed; a secure address is stored as its host and path (see
    // normalizedCustomDomain).
    void setCustomDomain(const QString &domain);
    QString requestURL() const;
    bool showResponsesToggle() const { return m_settings && m_settings->vendor == LLMVendor::openai; }
    bool useResponsesAPI() const { return m_settings && m_settings->useResponsesAPI; }
    void setUseResponsesAPI(bool on);

    bool showDeployments() const;
    bool hasModelMapping() const { return m_settings && m_settings->modelMapping.has_value(); }
    QVariantList modelMapping() const;
    QString newModelMappingKey() const { return m_newModelMappingKey; }
    void setNewModelMappingKey(const QString &text);
    QString newModelMappingValue() const { return m_newModelMappingValue; }
    void setNewModelMappingValue(const QString &text);
    // Both entry fields hold something (spaces count).
    bool canAddModelMapping() const { return !m_newModelMappingKey.isEmpty() && !m_newModelMappingValue.isEmpty(); }

    // Key and value trimmed of spaces and tabs; either empty adds nothing; an
    // existing key gets the new value.
    Q_INVOKABLE void addModelMapping(const QString &key, const QString &value);
    // The add button: adds the two entry fields and empties them.
    Q_INVOKABLE void addModelMappingFromFields();
    Q_INVOKABLE void removeModelMapping(const QString &key);

    void setDeploymentLister(DeploymentLister lister) { m_listDeployments = std::move(lister); }

Q_SIGNALS:
    void newModelMappingChanged();

protected:
    QString requiredField() const override { return key(); }
    bool customModelsSectionShown() const override;
    bool browseShown() const override;
    void normalize(APIKeyProviderSettings &record) const override;
    QCoro::Task<> checkRecord(std::stop_token stop) override;

private:
    static QCoro::Task<> checkAndLoadDeployments(QPointer<KeyBasedProviderEditor> self, APIKeyProviderSettings record,
                                                 std::stop_token stop);

    QString m_newModelMappingKey;
    QString m_newModelMappingValue;
    DeploymentLister m_listDeployments;
};

} // namespace velmora
