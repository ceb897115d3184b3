/*
 * Holds the token for the vendor cloud behind the common provider settings interface, with a JSON
 * form that can be stored and read back.
 */
#pragma once

#include "Velmora/Providers/ProviderSettingsProtocol.h"

namespace velmora {

// The vendor cloud, reached with the user's token.
struct CloudProviderSettings final : ProviderSettingsProtocol {
    QString token;

    // Leaves the token empty, which is how defaultSettings() starts a cloud provider.
    CloudProviderSettings() = default;
    explicit CloudProviderSettings(QString token) : token(std::move(token)) {}

    // "token" is required. Throws DecodingError.
    static CloudProviderSettings fromJson(const QByteArray &json);
    QByteArray toJson() const override;

    QString providerName() const override { return QStringLiteral("Cloud"); }
    LLMVendor providerVendor() const override { return LLMVendor::cloud; }
    // Completes without suspending: neither the token nor the stop token is looked at.
    QCoro::Task<> validate(std::stop_token = {}) const override { co_return; }
    QCoro::Task<QStringList> availableModels() const override;

    friend bool operator==(const CloudProviderSettings &, const CloudProviderSettings &) = default;
};

} // namespace velmora
