/*
 * Moves credentials out of the two settings suites into the keyring and carries the other listed
 * standard-suite values over to the shared suite. One short-lived Migration object holds the
 * report and the set of changed suites while three steps run in turn. A step stores a value at its
 * destination before it touches the source, so a failed keyring write leaves the source for the
 * next run. The erase pass comes last, because it can only clear what the steps have already
 * removed.
 */
#include "Velmora/Preferences/SettingsMigration.h"

#include "Foundation/Logger.h"
#include "Velmora/Preferences/Credentials.h"
#include "Velmora/Preferences/SecretStore.h"
#include "Velmora/Preferences/SettingsStore.h"
#include "Velmora/Preferences/StorageKey.h"

#include <QUrl>

#include <set>

namespace velmora {

namespace {

Logger &migrationLog()
{
    static Logger instance(QStringLiteral("SettingsMigration"));
    return instance;
}

struct Migration {
    Credentials &credentials;
    SettingsMigrationReport report;
    // Suites changed by the sweep or the proxy step; a set, so each is erased once however many
    // values it gave up.
    std::set<SettingsStore *> touched;

    void failed(const QString &key, const SecretStoreError &error)
    {
        // A credential present in both suites can fail twice but is listed once, while error keeps
        // the text of the last failure.
        if (!report.failed.contains(key))
            report.failed.append(key);
        report.error = error.message();
    }
    void moved(const QString &key)
    {
        if (!report.moved.contains(key))
            report.moved.append(key);
    }

    // Puts value into the keyring unless it already holds one there.
    bool intoKeyring(const QString &account, const QString &value)
    {
        try {
            SecretStore &secrets = credentials.secrets();
            // The result is also true when the keyring already holds a value, and the caller then
            // drops its own copy. With A in the shared suite, B in the standard one and an empty
            // keyring, A is written and B is discarded.
            if (!secrets.read(account))
                secrets.write(account, value);
            return true;
        } catch (const SecretStoreError &error) {
            failed(account, error);
            return false;
        }
    }

    void legacyStandardKeys()
    {
        SettingsStore &standard = credentials.standardSuite();
        SettingsStore &shared = credentials.sharedSuite();
        for (StorageKey key : {StorageKey::apiKey, StorageKey::customApiDomain, StorageKey::customApiDomainSendKey}) {
            const QString name = rawValue(key);
            const QVariant value = standard.object(name);
            if (!value.isValid())
                continue;
            if (isCredential(key)) {
                // Taken by the sweep below, which also covers a keyring that already has it.
                continue;
            }
            // The shared value wins, and the standard copy then stays where it is.
            if (shared.contains(name))
                continue;
            if (shared.setValue(name, value)) {
                standard.remove(name);
                moved(name);
            }
        }
    }

    void credentialSweep()
    {
        for (StorageKey key : allStorageKeys) {
            if (!isCredential(key))
                continue;
            const QString name = rawValue(key);
            for (SettingsStore *suite : {&credentials.sharedSuite(), &credentials.standardSuite()}) {
                const QVariant value = suite->object(name);
                if (value.typeId() != QMetaType::QString)
                    continue;
                // An empty string is removed without a keyring write or an entry in the report.
                if (!value.toString().isEmpty()) {
                    if (!intoKeyring(name, value.toString()))
                        continue;
                    moved(name);
                }
                suite->remove(name);
                touched.insert(suite);
            }
        }
    }

    void proxyPassword()
    {
        SettingsStore &shared = credentials.sharedSuite();
        const QString name = rawValue(StorageKey::httpsProxyUrl);
        const auto address = shared.stringValue(name);
        if (!address)
            return;
        QUrl url(*address, QUrl::StrictMode);
        if (!url.isValid() || url.password().isEmpty())
            return;
        // The keyring gets the decoded form: p%40ss in the address is stored as p@ss. On failure
        // the address keeps its password.
        if (!intoKeyring(Credentials::proxyPasswordAccount(), url.password(QUrl::FullyDecoded)))
            return;
        url.setPassword(QString());
        shared.setValue(name, url.toString());
        touched.insert(&shared);
        moved(name);
    }
};

} // namespace

SettingsMigrationReport moveSettingsAtLaunch(Credentials &credentials)
{
    Migration migration{credentials, {}, {}};
    migration.legacyStandardKeys();
    migration.credentialSweep();
    migration.proxyPassword();
    for (SettingsStore *suite : migration.touched)
        suite->eraseRemovedData();
    if (!migration.report.moved.isEmpty())
        VLOG_INFO(migrationLog(), QStringLiteral("Moved settings: %1").arg(migration.report.moved.join(QStringLiteral(", "))));
    if (!migration.report.failed.isEmpty())
        VLOG_WARNING(migrationLog(), QStringLiteral("Left in place because the keyring failed: %1 (%2)")
                                   .arg(migration.report.failed.join(QStringLiteral(", ")), migration.report.error));
    return migration.report;
}

} // namespace velmora
