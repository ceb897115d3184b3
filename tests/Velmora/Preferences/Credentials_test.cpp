/*
 * Checks where credentials are looked up, written and moved among three places: the secret store,
 * the shared settings suite and the standard one. A lookup takes the first value found in that
 * order, and a write goes to the secret store and then clears the copies in both suites. At
 * launch, moveSettingsAtLaunch applies the same order to values still lying in the suites. If the
 * secret store cannot be reached, the clear copies must stay, since they are then the only ones.
 */
#include "PreferencesTestSupport.h"
#include "Velmora/Preferences/SettingsMigration.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace velmora;

namespace {

class CredentialsTest : public ::testing::Test {
protected:
    test::TestSuites suites;
    // Initialised from the member above, so the two must stay in this order.
    Credentials &credentials = *suites.credentials;
};

} // namespace

TEST_F(CredentialsTest, KeyringValueWinsOverAClearCopy)
{
    suites.shared->setValue(QStringLiteral("claudeApikey"), QStringLiteral("clear"));
    EXPECT_EQ(credentials.value(StorageKey::claudeApikey), QStringLiteral("clear"));
    // Written straight into the secret store, not through credentials; the next lookup must still
    // see it, so an earlier answer may not be reused.
    suites.secrets.write(QStringLiteral("claudeApikey"), QStringLiteral("kept"));
    EXPECT_EQ(credentials.value(StorageKey::claudeApikey), QStringLiteral("kept"));
}

TEST_F(CredentialsTest, FallsBackToTheSharedSuiteThenTheStandardOne)
{
    suites.standard->setValue(QStringLiteral("apiKey"), QStringLiteral("standard"));
    EXPECT_EQ(credentials.value(StorageKey::apiKey), QStringLiteral("standard"));
    // The standard value stays in place, so the next check shows precedence and not mere presence.
    suites.shared->setValue(QStringLiteral("apiKey"), QStringLiteral("shared"));
    EXPECT_EQ(credentials.value(StorageKey::apiKey), QStringLiteral("shared"));
}

TEST_F(CredentialsTest, WritingRemovesClearCopies)
{
    suites.shared->setValue(QStringLiteral("teamToken"), QStringLiteral("old"));
    suites.standard->setValue(QStringLiteral("teamToken"), QStringLiteral("older"));
    // Created after the old copies are planted, so it counts only what the calls below emit: one
    // signal per write, although three places are touched.
    QSignalSpy changed(&credentials, &Credentials::changed);
    credentials.setValue(StorageKey::teamToken, QStringLiteral("new"));
    EXPECT_EQ(suites.secrets.read(QStringLiteral("teamToken")), QStringLiteral("new"));
    EXPECT_FALSE(suites.shared->contains(QStringLiteral("teamToken")));
    EXPECT_FALSE(suites.standard->contains(QStringLiteral("teamToken")));
    EXPECT_EQ(changed.count(), 1);

    // Removing the credential must not bring a clear copy back.
    credentials.setValue(StorageKey::teamToken, QString());
    // A lookup falls through to the suites once the secret store has nothing, so a surviving copy
    // would reappear here as "old" or "older".
    EXPECT_EQ(credentials.value(StorageKey::teamToken), QString());
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(CredentialsTest, AFailedWriteChangesNothing)
{
    test::UnreachableSecretStore down;
    // Shares the fixture's suites but has a secret store that fails, so only the keyring side
    // differs from the other tests.
    Credentials broken(&down, *suites.shared, *suites.standard);
    suites.shared->setValue(QStringLiteral("cloudToken"), QStringLiteral("clear"));
    QSignalSpy changed(&broken, &Credentials::changed);
    // The exception must come before any clear copy is removed; otherwise a failed write would
    // lose the old credential as well. The lookup below still falls back to that copy without
    // throwing.
    EXPECT_THROW(broken.setValue(StorageKey::cloudToken, QStringLiteral("new")), SecretStoreError);
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("cloudToken")), QStringLiteral("clear"));
    EXPECT_EQ(broken.value(StorageKey::cloudToken), QStringLiteral("clear"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(CredentialsTest, LaunchMovesClearCredentialsIntoTheKeyring)
{
    suites.shared->setValue(QStringLiteral("geminiApiKey"), QStringLiteral("g-clear"));
    // The same key in both suites with different values: the shared one is moved, and this one is
    // dropped.
    suites.standard->setValue(QStringLiteral("geminiApiKey"), QStringLiteral("g-stale"));
    suites.shared->setValue(QStringLiteral("xAIApiKey"), QStringLiteral("x-clear"));
    // Already in the secret store, so the launch step keeps x-keyring and just deletes the clear
    // x-clear.
    suites.secrets.write(QStringLiteral("xAIApiKey"), QStringLiteral("x-keyring"));
    suites.shared->setValue(QStringLiteral("openAICompatibleHeader"), QString());
    // Not a credential, so it must still be in the shared suite afterwards.
    suites.shared->setValue(QStringLiteral("whisperLanguage"), QStringLiteral("en"));
    suites.shared->setValue(QStringLiteral("httpsProxyUrl"), QStringLiteral("http://bob:pw@proxy:8080"));

    const SettingsMigrationReport report = moveSettingsAtLaunch(credentials);

    EXPECT_TRUE(report.failed.isEmpty());
    EXPECT_EQ(suites.secrets.read(QStringLiteral("geminiApiKey")), QStringLiteral("g-clear"));
    EXPECT_EQ(suites.secrets.read(QStringLiteral("xAIApiKey")), QStringLiteral("x-keyring"));
    EXPECT_EQ(suites.secrets.read(Credentials::proxyPasswordAccount()), QStringLiteral("pw"));
    EXPECT_EQ(suites.shared->keys(), (QStringList{QStringLiteral("httpsProxyUrl"), QStringLiteral("whisperLanguage")}));
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("httpsProxyUrl")), QStringLiteral("http://bob@proxy:8080"));
    EXPECT_TRUE(suites.standard->keys().isEmpty());
    EXPECT_EQ(credentials.proxyUrl(), QStringLiteral("http://bob:pw@proxy:8080"));
}

TEST_F(CredentialsTest, LaunchMovesTheSingleProviderKeysOutOfTheStandardSuite)
{
    suites.standard->setValue(QStringLiteral("apiKey"), QStringLiteral("sk-legacy"));
    // Not secret, so it moves to the shared suite, while apiKey goes to the secret store.
    suites.standard->setValue(QStringLiteral("customApiDomain"), QStringLiteral("https://gw.example"));
    suites.standard->setValue(QStringLiteral("customApiDomainSendKey"), true);
    suites.shared->setValue(QStringLiteral("customApiDomainSendKey"), false); // present in its store: stays as is

    moveSettingsAtLaunch(credentials);

    EXPECT_EQ(suites.secrets.read(QStringLiteral("apiKey")), QStringLiteral("sk-legacy"));
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("customApiDomain")), QStringLiteral("https://gw.example"));
    EXPECT_EQ(suites.shared->boolValue(QStringLiteral("customApiDomainSendKey")), false);
    // The shared suite already held false, so the standard suite's true is neither copied over it
    // nor deleted.
    EXPECT_EQ(suites.standard->keys(), QStringList{QStringLiteral("customApiDomainSendKey")});
}

TEST_F(CredentialsTest, LaunchKeepsClearValuesWhenTheKeyringIsDown)
{
    test::UnreachableSecretStore down;
    Credentials broken(&down, *suites.shared, *suites.standard);
    suites.shared->setValue(QStringLiteral("mistralApiKey"), QStringLiteral("m-clear"));

    // Here the failure comes back in the report, by key name and with an error text, instead of as
    // an exception as in setValue.
    const SettingsMigrationReport report = moveSettingsAtLaunch(broken);

    EXPECT_EQ(report.failed, QStringList{QStringLiteral("mistralApiKey")});
    EXPECT_FALSE(report.error.isEmpty());
    EXPECT_EQ(suites.shared->stringValue(QStringLiteral("mistralApiKey")), QStringLiteral("m-clear"));
    EXPECT_EQ(broken.value(StorageKey::mistralApiKey), QStringLiteral("m-clear"));
}
