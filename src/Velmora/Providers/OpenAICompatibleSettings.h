#pragma once

// The settings of a user-configured endpoint: OpenAI-compatible,
// Claude-compatible, or an Ollama server.

#include "Velmora/Providers/ProviderSettingsProtocol.h"

#include <optional>

namespace velmora {

struct OpenAICompatibleSettings final : ProviderSettingsProtocol {
    QString name;
    LLMVendor vendor = LLMVendor::openaiCompatible;
    // The endpoint's base address; for Ollama the server address.
    QString baseURL;
    // The request header that carries the credential, and its value.
    std::optional<QString> AuthorizationHeader;
    std::optional<QString> AuthorizationValue;
    std::optional<QStringList> customModels;
    // OpenAI-compatible only: talk through the Responses interface.
    bool useResponsesAPI = false;
    // Whether the credential may go over plain http to another machine.
    std::optional<bool> allowInsecureSendKey;

    OpenAICompatibleSettings() = default;
    OpenAICompatibleSettings(QString name, LLMVendor vendor, QString baseURL,
                             std::optional<QString> authorizationHeader = std::nullopt,
                             std::optional<QString> authorizationValue = std::nullopt,
                             std::optional<QStringList> customModels = std::nullopt, bool useResponsesAPI = false)
        : name(std::move(name)), vendor(vendor), baseURL(std::move(baseURL)),
          AuthorizationHeader(std::move(authorizationHeader)), AuthorizationValue(std::move(authorizationValue)),
          customModels(std::move(customModels)), useResponsesAPI(useResponsesAPI)
    {
    }

    // Strict: "name", "vendor" and "baseURL" are required. Throws DecodingError.
    static OpenAICompatibleSettings fromJson(const QByteArray &json);
    QByteArray toJson() const override;

    QString providerName() const override { return name; }
    LLMVendor providerVendor() const override { return vendor; }
    QCoro::Task<> validate(std::stop_token stop = {}) const override;
    QCoro::Task<QStringList> availableModels() const override;
    // The server's model list (OpenAI- and Claude-compatible only). Throws
    // AppError::apiError for any other vendor, or the client's error.
    QCoro::Task<QStringList> fetchRemoteModels() const;

    friend bool operator==(const OpenAICompatibleSettings &, const OpenAICompatibleSettings &) = default;
};

} // namespace velmora
