#pragma once

#include "Velmora/Providers/ProviderSettingsProtocol.h"

namespace velmora {

// A joined self-hosted team server: its domain and the member's token.
struct TeamProviderSettings final : ProviderSettingsProtocol {
    QString domain;
    QString token;
    // Whether the token may go over plain http to another machine.
    std::optional<bool> allowInsecureSendKey;

    TeamProviderSettings() = default;
    TeamProviderSettings(QString domain, QString token) : domain(std::move(domain)), token(std::move(token)) {}

    // "domain" and "token" are required. Throws DecodingError.
    static TeamProviderSettings fromJson(const QByteArray &json);
    QByteArray toJson() const override;

    QString providerName() const override { return QStringLiteral("Team"); }
    LLMVendor providerVendor() const override { return LLMVendor::team; }
    QCoro::Task<> validate(std::stop_token = {}) const override { co_return; }
    QCoro::Task<QStringList> availableModels() const override;

    friend bool operator==(const TeamProviderSettings &, const TeamProviderSettings &) = default;
};

} // namespace velmora
