// The keyring store when the Secret Service cannot be reached: every call
// fails with a readable error and nothing is kept anywhere.
#include "PreferencesTestSupport.h"
#include "support/Await.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "Velmora/Preferences/SecretServiceClient.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLocalServer>

using namespace velmora;
using namespace std::chrono_literals;

TEST(KeyringSecretStore, NoSessionBusMeansAClearErrorAndNoFallback)
{
    test::TempDir dir;
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS",
                                "unix:path=" + QFile::encodeName(dir.filePath(QStringLiteral("no-bus"))));
    test::ScopedEnvironment home("HOME", QFile::encodeName(dir.path()));
    KeyringSecretStore store(QStringLiteral("velmora-test-unreachable"), 10s);

    try {
        store.write(QStringLiteral("apiKey"), QStringLiteral("sk-never-stored"));
        FAIL() << "the write should have failed";
    } catch (const SecretStoreError &error) {
        EXPECT_TRUE(error.message().startsWith(
            QStringLiteral("The secret was not saved: the system keyring is not available")))
            << error.message().toStdString();
    }
    EXPECT_THROW(store.read(QStringLiteral("apiKey")), SecretStoreError);
    EXPECT_THROW(store.remove(QStringLiteral("apiKey")), SecretStoreError);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        << "nothing may be written in clear instead";
}

namespace {

// Each case runs in a process of its own: the keyring thread and the D-Bus
// client below it live for the whole process, and a connection attempt to the
// bus of a case that has ended can still be under way when the next case asks.
void expectAHangingServiceTimesOut(bool prefetched)
{
    test::TempDir dir;
    // A bus that accepts connections and never answers.
    QLocalServer silent;
    silent.setMaxPendingConnections(16);
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent-bus"))));
    test::ScopedEnvironment bus("DBUS_SESSION_BUS_ADDRESS",
                                "unix:path=" + QFile::encodeName(silent.fullServerName()));
    KeyringSecretStore store(QStringLiteral("velmora-test-hanging"), 300ms);
    if (prefetched)
        store.prefetch({QStringLiteral("cloudToken"), QStringLiteral("apiKey")});

    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(store.read(QStringLiteral("cloudToken")), SecretStoreError);
    EXPECT_GE(timer.elapsed(), 250);

    timer.restart();
    if (prefetched) { // an answer asked ahead is not waited for either
        EXPECT_THROW(store.read(QStringLiteral("apiKey")), SecretStoreError);
    }
    try {
        store.write(QStringLiteral("cloudToken"), QStringLiteral("tok"));
        FAIL() << "the write should have failed";
    } catch (const SecretStoreError &error) {
        EXPECT_TRUE(error.message().contains(QStringLiteral("not answering"))) << error.message().toStdString();
    }
    EXPECT_LT(timer.elapsed(), 250) << "a hanging keyring is not waited for again";

    // Once the hanging call ends, calls reach the keyring again (and fail at once: there is no bus).
    silent.close();
    EXPECT_TRUE(test::spinUntil(
        [&] {
            try {
                store.read(QStringLiteral("cloudToken"));
            } catch (const SecretStoreError &error) {
                return !error.message().contains(QStringLiteral("not answering"));
            }
            return true;
        },
        10s));
}

} // namespace

TEST(KeyringSecretStore, AServiceThatHangsTimesOutAndLaterCallsFailAtOnce)
{
    expectAHangingServiceTimesOut(false);
}

// A read that waits for an answer asked ahead (prefetch) times out as a plain read does.
TEST(KeyringSecretStore, APrefetchedReadOfAHangingServiceTimesOutToo)
{
    expectAHangingServiceTimesOut(true);
}

// Where the keys of earlier builds are: QtKeychain kept them in KWallet on KDE 4
// and Plasma 5 sessions, in the Secret Service everywhere else.
TEST(KeyringSecretStore, KeysStayInKWalletExactlyWhereQtKeychainKeptThem)
{
    struct Case {
        const char *current, *session, *version;
        bool kwallet;
    };
    const Case cases[] = {
        {"KDE", "", "5", true},          {"KDE", "", "4", true},        {"KDE", "", "6", false},
        {"KDE", "", "", false},          {"", "kde", "5", true},        {"", "kde", "", false},
        {"GNOME", "kde", "5", false},    {"XFCE", "kde", "5", false},   {"Unity", "kde", "4", false},
        {"ubuntu:GNOME", "kde", "5", true}, {"", "plasma", "5", false}, {"", "", "5", false},
        {"GNOME", "gnome", "", false},   {"", "", "", false},
    };
    for (const Case &c : cases) {
        test::ScopedEnvironment current("XDG_CURRENT_DESKTOP", c.current);
        test::ScopedEnvironment session("DESKTOP_SESSION", c.session);
        test::ScopedEnvironment version("KDE_SESSION_VERSION", c.version);
        EXPECT_EQ(SecretServiceClient::desktopKeepsKeysInKWallet(), c.kwallet)
            << c.current << " / " << c.session << " / " << c.version;
    }
}
