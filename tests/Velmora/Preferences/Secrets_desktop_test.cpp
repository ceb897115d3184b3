// Every kind of secret under a real Secret Service (gnome-keyring, started by
// scripts/with-keyring.sh): stored, read back by fresh stores, and found
// nowhere in the application's config, data or cache folders.
#include "PreferencesTestSupport.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "Velmora/Preferences/SettingsMigration.h"
#include "Velmora/Preferences/SharedDefaults.h"
#include "Velmora/Preferences/UserSettings.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QUuid>

using namespace velmora;

namespace {

// Appends 32 random hex digits, so that a match in the file scan can only come from this run.
QString unique(const char *prefix)
{
    return QString::fromLatin1(prefix) + QUuid::createUuid().toString(QUuid::Id128);
}

// The files below folder whose bytes contain needle.
QStringList filesContaining(const QString &folder, const QByteArray &needle)
{
    QStringList found;
    // Dot files need the Hidden flag to be listed. Linked folders are not entered, since
    // FollowSymlinks is not given.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found.append(file.fileName());
    }
    return found;
}

// Member order matters: credentials is built over the three stores, and settings over credentials.
// The settings folder is looked up during construction, so the XDG overrides must be in place
// before a Stores is created.
struct Stores {
    KeyringSecretStore secrets{QStringLiteral("velmora")};
    SettingsStore shared{settingsFolder() + QStringLiteral("/shared.sqlite")};
    SettingsStore standard{settingsFolder() + QStringLiteral("/defaults.sqlite")};
    Credentials credentials{&secrets, shared, standard};
    UserSettings settings{standard, shared, credentials, {}};
};

} // namespace

TEST(SecretsUnderTheKeyring, EverySecretLivesOnlyInTheKeyring)
{
    test::TempDir home;
    test::ScopedEnvironment config("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    test::ScopedEnvironment data("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    test::ScopedEnvironment cache("XDG_CACHE_HOME", QFile::encodeName(home.filePath(QStringLiteral("cache"))));

    const QString providerId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString cloudToken = unique("cloud-");
    const QString legacyKey = unique("sk-legacy-");
    const QString proxyPassword = unique("proxy-");
    // The proxy URL carries a password. Only that part is searched for later, since the host and
    // port are not secret.
    const QString proxy = QStringLiteral("http://alice:%1@proxy.example:3128").arg(proxyPassword);
    struct Secret {
        QString account;
        QString value;
    };
    const Secret records[] = {
        {QStringLiteral("provider.%1.key").arg(providerId), unique("provider-")},
        {QStringLiteral("team.%1.token").arg(providerId), unique("team-")},
        {QStringLiteral("mcp.%1.header.Authorization").arg(providerId), QStringLiteral("Bearer ") + unique("mcp-")},
    };

    {
        // This block ends before the values are read back, so the second Stores starts with
        // nothing held in memory by the first.
        Stores stores;
        // A credential left in clear by an earlier version, moved at launch.
        stores.shared.setValue(rawValue(StorageKey::apiKey), legacyKey);
        // Must run after the clear value is planted, and it empties the old place: the scan below
        // expects the key in no file.
        const SettingsMigrationReport report = moveSettingsAtLaunch(stores.credentials);
        ASSERT_TRUE(report.failed.isEmpty()) << report.error.toStdString();

        stores.settings.setCloudToken(cloudToken);
        stores.settings.setHttpsProxy(proxy);
        for (const Secret &secret : records)
            stores.secrets.write(secret.account, secret.value);
        stores.settings.setWhisperLanguage(QStringLiteral("en")); // something in clear that belongs there
    }

    {
        Stores again;
        EXPECT_EQ(again.settings.apiKey(), legacyKey);
        EXPECT_EQ(again.settings.cloudToken(), cloudToken);
        EXPECT_EQ(again.settings.httpsProxy(), proxy);
        EXPECT_EQ(again.settings.whisperLanguage(), QStringLiteral("en"));
        for (const Secret &secret : records)
            EXPECT_EQ(again.secrets.read(secret.account), secret.value) << secret.account.toStdString();
    }

    // The scan looks at raw bytes, not at keys, so it would also find the remains of a deleted
    // value still lying in a database file.
    QStringList values{legacyKey, cloudToken, proxyPassword};
    for (const Secret &secret : records)
        values.append(secret.value);
    for (const QString &value : values) {
        for (const char *folder : {"config", "data", "cache"})
            EXPECT_TRUE(filesContaining(home.filePath(QString::fromLatin1(folder)), value.toUtf8()).isEmpty())
                << folder << " holds a secret";
    }
    // A control for the empty results above: the same scan must find a key known to be in clear,
    // or it may have searched the wrong folder.
    EXPECT_FALSE(filesContaining(home.filePath(QStringLiteral("config")), "whisperLanguage").isEmpty())
        << "the scan must see the settings files";

    // The keyring is not part of the temporary home, so its entries have to be removed explicitly.
    Stores cleanup;
    cleanup.settings.setApiKey(QString());
    cleanup.settings.setCloudToken(QString());
    cleanup.settings.setHttpsProxy(QString());
    for (const Secret &secret : records) {
        cleanup.secrets.remove(secret.account);
        // Reading a removed account gives an empty optional, not an exception.
        EXPECT_FALSE(cleanup.secrets.read(secret.account));
    }
}
