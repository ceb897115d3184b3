#pragma once

// The settings of the 22 key-based vendors: a name, the vendor, the API key and
// a few options.

#include "Velmora/Providers/ProviderSettingsProtocol.h"

#include <QMap>

#include <optional>

namespace velmora {

struct APIKeyProviderSettings final : ProviderSettingsProtocol {
    QString name;
    LLMVendor vendor = LLMVendor::openai;
    // OpenAI and Anthropic: an endpoint in place of the vendor's public one;
    // Azure: the resource endpoint. Empty counts as present.
    std::optional<QString> customDomain;
    QString key;
    // When present and not empty, replaces the provider's built-in model list.
    std::optional<QStringList> customModels;
    // Names the endpoint knows -> model names the user picks (Azure deployment
    // ids, Volcano endpoints); the provider's model list is the values.
    std::optional<QMap<QString, QString>> modelMapping;
    // OpenAI only: talk through the Responses interface instead of chat completions.
    bool useResponsesAPI = true;
    // Whether the key may go where it could be read on the way: over plain http
    // to another machine, and (OpenAI) to the custom domain at all; false keeps
    // it from an OpenAI custom domain altogether. Absent: only over https.
    std::optional<bool> allowInsecureSendKey;

    APIKeyProviderSettings() = default;
    APIKeyProviderSettings(QString name, LLMVendor vendor, std::optional<QString> customDomain = std::nullopt,
                           QString key = {}, std::optional<QStringList> customModels = std::nullopt,
                           std::optional<QMap<QString, QString>> modelMapping = std::nullopt,
                           bool useResponsesAPI = true)
        : name(std::move(name)), vendor(vendor), customDomain(std::move(customDomain)), key(std::move(key)),
          customModels(std::move(customModels)), modelMapping(std::move(modelMapping)),
          useResponsesAPI(useResponsesAPI)
    {
    }

    // Strict: "name", "vendor" (one of the 29 raw values) and "key" are
    // required; a wrong type anywhere fails. A missing "useResponsesAPI" reads
    // as false. Throws DecodingError.
    static APIKeyProviderSettings fromJson(const QByteArray &json);
    QByteArray toJson() const override;

    QString providerName() const override { return name; }
    LLMVendor providerVendor() const override { return vendor; }
    QCoro::Task<> validate(std::stop_token stop = {}) const override;
    QCoro::Task<QStringList> availableModels() const override;
    // The model list of the vendor's server. Throws AppError::apiError when the
    // vendor may not be asked, or the client's error.
    QCoro::Task<QStringList> fetchRemoteModels() const;

    // The model validation sends its test message to: the first custom model,
    // else a model of the mapping (Azure, Volcano), else the vendor's default.
    QString testModel() const;

    friend bool operator==(const APIKeyProviderSettings &, const APIKeyProviderSettings &) = default;
};

} // namespace velmora
