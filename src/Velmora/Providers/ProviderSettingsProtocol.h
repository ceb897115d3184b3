#pragma once

// What every settings struct of a provider offers: its name and vendor, a
// live check, the models it offers without asking a server, and its JSON.

#include "Velmora/Providers/LLMVendor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stop_token>

#include <QCoro/QCoroTask>

namespace velmora {

class ProviderSettingsProtocol {
public:
    virtual ~ProviderSettingsProtocol() = default;

    virtual QString providerName() const = 0;
    virtual LLMVendor providerVendor() const = 0;

    // A live check of the settings (a short request through the provider's
    // client). Returns when they work; otherwise throws AppError::apiError
    // with a readable text, or passes on the client's own error. The settings
    // are copied into the check, which may outlive this object. Triggering
    // stop ends the request at once and the check with Cancelled.
    virtual QCoro::Task<> validate(std::stop_token stop = {}) const = 0;
    // The model ids the settings offer without asking a server. Never fails.
    virtual QCoro::Task<QStringList> availableModels() const = 0;

    // The compact JSON object kept in a provider row: optional fields that are
    // absent are left out, never written as null.
    virtual QByteArray toJson() const = 0;

protected:
    ProviderSettingsProtocol() = default;
    ProviderSettingsProtocol(const ProviderSettingsProtocol &) = default;
    ProviderSettingsProtocol &operator=(const ProviderSettingsProtocol &) = default;
    friend bool operator==(const ProviderSettingsProtocol &, const ProviderSettingsProtocol &) { return true; }
};

} // namespace velmora
