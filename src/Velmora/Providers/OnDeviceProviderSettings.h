#pragma once

// The two providers that run on this machine: the downloaded local models and
// the system's on-device model. Neither has anything to configure.

#include "Velmora/Providers/ProviderSettingsProtocol.h"

namespace velmora {

struct LocalModelProviderSettings final : ProviderSettingsProtocol {
    QByteArray toJson() const override { return QByteArrayLiteral("{}"); }
    QString providerName() const override { return QStringLiteral("On Device"); }
    LLMVendor providerVendor() const override { return LLMVendor::mlx; }
    QCoro::Task<> validate(std::stop_token = {}) const override { co_return; }
    // The downloaded local models.
    QCoro::Task<QStringList> availableModels() const override;

    friend bool operator==(const LocalModelProviderSettings &, const LocalModelProviderSettings &) = default;
};

struct SystemModelProviderSettings final : ProviderSettingsProtocol {
    QByteArray toJson() const override { return QByteArrayLiteral("{}"); }
    QString providerName() const override; // the name its client gives itself
    LLMVendor providerVendor() const override { return LLMVendor::foundationModels; }
    QCoro::Task<> validate(std::stop_token = {}) const override { co_return; }
    QCoro::Task<QStringList> availableModels() const override;

    friend bool operator==(const SystemModelProviderSettings &, const SystemModelProviderSettings &) = default;
};

} // namespace velmora
