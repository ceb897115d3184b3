#pragma once

// What the cloud and team pages work with: the store (team rows), the
// standard suite (drafts), the keyring (the key draft), the cloud token, the
// cloud API's address, today's date, the support mail's facts and how a link
// is opened. The application's instances by default; tests and the gallery
// hand in their own.

#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace velmora {

class ManagedObjectContext;
class SecretStore;
class SettingsStore;

struct AccountsEnvironment {
    ManagedObjectContext *context = nullptr;
    // The drafts of the team pages (plain keys of the standard suite).
    SettingsStore *standard = nullptr;
    // The key draft of the key sheet, kept per team.
    SecretStore *secrets = nullptr;
    // The vendor cloud token ("" when the user has no cloud account).
    std::function<QString()> cloudToken;
    QString cloudBaseURL;
    // The local date the team usage period ends on.
    std::function<QDate()> today;
    // The vendors of the configured providers, for the support mail; none
    // when they cannot be read.
    std::function<std::optional<QStringList>()> providerVendorNames;
    std::function<void(const QUrl &)> openUrl;
    // The model lists take in a team that was stored, changed or left.
    std::function<QCoro::Task<>()> reloadModels;

    // The application's instances (or what setApplication put in their place).
    static AccountsEnvironment application();
    // Pages made without an environment (by QML, by the sheet router) get
    // this one instead; nothing restores the application's.
    static void setApplication(std::function<AccountsEnvironment()> make);
};

} // namespace velmora
