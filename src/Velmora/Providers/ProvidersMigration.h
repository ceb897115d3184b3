#pragma once

// Turns the single-provider settings of earlier versions (one key, and for
// some vendors an endpoint, per vendor) into provider rows, once, after asking
// the user, and moves the old values to "backup_<key>" so the question is not
// asked again. Runs at every launch; does nothing when no old value is left.
// Main thread only.

#include "Velmora/Providers/LLMVendor.h"

#include <QList>
#include <QObject>
#include <QString>

namespace velmora {

class AlertPresenter;
class Credentials;
class ManagedObjectContext;
class SettingsStore;
class UserSettings;

// One old value still waiting to be migrated.
struct UserSettingMigrationModel {
    LLMVendor vendor;
    QString originKey; // the settings key holding the old value
    friend bool operator==(const UserSettingMigrationModel &, const UserSettingMigrationModel &) = default;
};

class ProvidersMigration : public QObject {
    Q_OBJECT

public:
    ProvidersMigration(UserSettings &settings, Credentials &credentials, SettingsStore &sharedSuite,
                       AlertPresenter &alerts, QObject *parent = nullptr);

    // The old values that are set (not empty as stored), in a fixed order.
    QList<UserSettingMigrationModel> pendingMigrationModels() const;

    // Asks whether to migrate (or, when providers exist already, whether to
    // set the old values aside instead). Migrating starts on the next turn of
    // the event loop. Nothing is shown when no old value is left.
    void promptProvidersMigration(ManagedObjectContext &context);
    // Creates one provider per old value, saving and backing up each in turn;
    // stops at the first failure. Reports the outcome in an alert.
    void migrateProviders(ManagedObjectContext &context);
    // Inserts the provider row of one vendor's old values (not saved).
    // Throws the row's encoding error.
    void migrateProvider(LLMVendor vendor, ManagedObjectContext &context);

    // Moves one old value under "backup_<key>" (credentials stay in the
    // keyring), then removes it. Throws SecretStoreError when the keyring
    // cannot be reached; the old value is then left where it was.
    void backupLegacyKey(const QString &key);
    void backupAllLegacyKeys();

    // The base address of the old OpenAI-compatible endpoint and path.
    static QString compatibleBaseURL(const QString &endpoint, const QString &path);

private:
    UserSettings &m_settings;
    Credentials &m_credentials;
    SettingsStore &m_shared;
    AlertPresenter &m_alerts;
};

} // namespace velmora
