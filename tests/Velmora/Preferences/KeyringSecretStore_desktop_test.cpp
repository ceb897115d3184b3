// The keyring store's own Secret Service client against a real gnome-keyring,
// side by side with QtKeychain (through libsecret), which stored every key
// before: keys either one stores the other finds, replaces and removes, the
// items are alike, and a locked or missing keyring answers alike.
//
// Each case runs in a process of its own (as ctest runs them) on a D-Bus
// session of its own, set up before anything in the process reaches a bus: a
// keyring locked here is nobody else's.
#include "PreferencesTestSupport.h"
#include "support/Await.h"
#include "Velmora/Preferences/KeyringSecretStore.h"
#include "Velmora/Preferences/SecretServiceClient.h"

#include <gtest/gtest.h>

#include <qt6keychain/keychain.h>

#include <gio/gio.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QProcess>

using namespace velmora;
using namespace std::chrono_literals;

namespace {

// A bus with nothing on it but, when asked, an unlocked gnome-keyring.
class OwnSession {
public:
    explicit OwnSession(bool withKeyring)
    {
        QFile config(m_dir.filePath(QStringLiteral("session.conf")));
        EXPECT_TRUE(config.open(QIODevice::WriteOnly));
        config.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
)")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        m_bus.start(QStringLiteral("dbus-daemon"),
                    {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                     QStringLiteral("--config-file=") + config.fileName()});
        EXPECT_TRUE(m_bus.waitForStarted());
        EXPECT_TRUE(test::spinUntil([&] { return m_bus.canReadLine(); }));
        const QByteArray address = m_bus.readLine().trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        if (!withKeyring)
            return;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(address));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("data")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("run")));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_keyring.setProcessEnvironment(env);
        startKeyring();
    }

    // The keyring daemon stops and starts again on the same files (as after a crash).
    void restartKeyring()
    {
        m_keyring.kill();
        m_keyring.waitForFinished();
        EXPECT_TRUE(test::spinUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
        }));
        startKeyring();
    }
    ~OwnSession()
    {
        // QtKeychain's libsecret uses GLib's shared connection, which ends the
        // process (SIGTERM) when its bus goes: this bus goes first.
        if (GDBusConnection *shared = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(shared, FALSE);
            g_object_unref(shared);
        }
        for (QProcess *standIn : {&m_prompter, &m_kwallet}) {
            standIn->kill();
            standIn->waitForFinished();
        }
        m_keyring.kill();
        m_keyring.waitForFinished();
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void startKeyring()
    {
        m_keyring.start(QStringLiteral("gnome-keyring-daemon"),
                        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        EXPECT_TRUE(m_keyring.waitForStarted());
        m_keyring.write("velmora-test\n");
        m_keyring.closeWriteChannel();
        EXPECT_TRUE(test::spinUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"));
        }));
        // The login collection is made by the unlock: wait until the default alias names it.
        EXPECT_TRUE(test::spinUntil([] { return defaultCollection().path().startsWith(QLatin1String("/org/freedesktop/secrets/collection/")); }));
    }

    static QDBusMessage call(const QString &path, const QString &interface, const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path, interface, method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }

    static QList<QDBusObjectPath> items(const QString &service, const QString &account)
    {
        qDBusRegisterMetaType<QMap<QString, QString>>();
        const QDBusMessage found = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                                        QStringLiteral("SearchItems"),
                                        {QVariant::fromValue(QMap<QString, QString>{{QStringLiteral("user"), account},
                                                                                    {QStringLiteral("server"), service}})});
        return qdbus_cast<QList<QDBusObjectPath>>(found.arguments().value(0))
            + qdbus_cast<QList<QDBusObjectPath>>(found.arguments().value(1));
    }

    // An item's label, attributes and collection, as text to compare.
    static QString describe(const QDBusObjectPath &item)
    {
        const auto property = [&item](const char *name) {
            return qdbus_cast<QDBusVariant>(call(item.path(), QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                                                 {QStringLiteral("org.freedesktop.Secret.Item"), QString::fromLatin1(name)})
                                                .arguments()
                                                .value(0))
                .variant();
        };
        QStringList attributes;
        const QMap<QString, QString> map = qdbus_cast<QMap<QString, QString>>(property("Attributes"));
        for (auto it = map.begin(); it != map.end(); ++it)
            attributes << it.key() + u'=' + it.value();
        return property("Label").toString() + u' ' + attributes.join(u',') + u' '
            + item.path().section(u'/', 0, -2);
    }

    static QDBusObjectPath defaultCollection()
    {
        return qdbus_cast<QDBusObjectPath>(call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                                                QStringLiteral("ReadAlias"), {QStringLiteral("default")})
                                               .arguments()
                                               .value(0));
    }

    // The stand-in for the unlock dialog the keyring daemon asks for
    // (keyring_prompter.py): "dismiss" cancels every prompt, "answer" types
    // the password. The one running before stops first.
    void startPrompter(const QStringList &answer)
    {
        stopPrompter();
        startStandIn(m_prompter, "keyring_prompter.py", answer);
    }
    // The stand-in for a Plasma 5 session's KWallet daemon (kwallet_daemon.py).
    void startKWallet(const QStringList &passwords) { startStandIn(m_kwallet, "kwallet_daemon.py", passwords); }
    // The calls it answered since the last look.
    QStringList kwalletCalls() { return linesOf(m_kwallet); }
    void stopPrompter()
    {
        if (m_prompter.state() == QProcess::NotRunning)
            return;
        m_prompter.kill();
        m_prompter.waitForFinished();
        EXPECT_TRUE(test::spinUntil([] {
            return !QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.gnome.keyring.SystemPrompter"));
        }));
    }
    // The prompts the prompter answered since the last look ("password", ...).
    QStringList prompts() { return linesOf(m_prompter).replaceInStrings(QStringLiteral("prompted "), QString()); }

    static void lockTheDefaultCollection()
    {
        const QDBusObjectPath collection = defaultCollection();
        const QDBusMessage locked = call(QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("org.freedesktop.Secret.Service"),
                                         QStringLiteral("Lock"), {QVariant::fromValue(QList<QDBusObjectPath>{collection})});
        ASSERT_EQ(locked.type(), QDBusMessage::ReplyMessage) << locked.errorMessage().toStdString();
    }

private:
    static void startStandIn(QProcess &process, const char *script, const QStringList &arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QStringLiteral(VELMORA_SOURCE_DIR "/tests/Velmora/Preferences/") + QLatin1String(script)}
                          + arguments);
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(test::spinUntil([&] { return process.canReadLine(); }, 30s)) << script << " did not start";
        EXPECT_EQ(process.readLine(), "ready\n");
    }
    static QStringList linesOf(QProcess &process)
    {
        QStringList lines;
        while (process.canReadLine() || process.waitForReadyRead(0))
            lines << QString::fromUtf8(process.readLine()).trimmed();
        return lines;
    }

    test::TempDir m_dir;
    QProcess m_bus;
    QProcess m_keyring;
    QProcess m_prompter;
    QProcess m_kwallet;
};

// What QtKeychain answers, as earlier builds asked it.
SecretServiceAnswer throughQtKeychain(QKeychain::Job *job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, [&finished] { finished = true; });
    job->start();
    EXPECT_TRUE(test::spinUntil([&] { return finished; }, 30s));
    SecretServiceAnswer answer{job->error(), job->errorString(), {}};
    if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(job))
        answer.text = reading->textData();
    delete job;
    return answer;
}

SecretServiceAnswer oldRead(const QString &service, const QString &account)
{
    auto *job = new QKeychain::ReadPasswordJob(service);
    job->setKey(account);
    return throughQtKeychain(job);
}

SecretServiceAnswer oldWrite(const QString &service, const QString &account, const QString &value)
{
    auto *job = new QKeychain::WritePasswordJob(service);
    job->setKey(account);
    job->setTextData(value);
    return throughQtKeychain(job);
}

SecretServiceAnswer oldRemove(const QString &service, const QString &account)
{
    auto *job = new QKeychain::DeletePasswordJob(service);
    job->setKey(account);
    return throughQtKeychain(job);
}

std::string text(const SecretServiceAnswer &answer)
{
    return (QString::number(int(answer.error)) + u' ' + answer.errorString + QStringLiteral(" [") + answer.text + u']').toStdString();
}

const QString service = QStringLiteral("velmora");

} // namespace

TEST(KeyringSecretStoreUnderAKeyring, KeysStoredEitherWayAreFoundReplacedAndRemovedEitherWay)
{
    OwnSession session(true);
    SecretServiceClient client(QDBusConnection::sessionBus());
    const QString typed = QStringLiteral("sk-Grüße \"ключ\" 鍵 🔑 e\u0301 \\ end");

    // Stored by QtKeychain, read by the store (whose cache is fresh, as at launch).
    ASSERT_EQ(oldWrite(service, QStringLiteral("apiKey"), typed).error, QKeychain::NoError);
    {
        KeyringSecretStore store(service);
        EXPECT_EQ(store.read(QStringLiteral("apiKey")), typed);
        EXPECT_EQ(store.read(QStringLiteral("claudeApikey")), std::nullopt);
        store.write(QStringLiteral("cloudToken"), QStringLiteral("tok-") + typed);
    }
    EXPECT_EQ(text(oldRead(service, QStringLiteral("cloudToken"))), text({QKeychain::NoError, {}, QStringLiteral("tok-") + typed}));

    // The items are alike: label, attributes (with the schema's name) and collection.
    const QList<QDBusObjectPath> old = OwnSession::items(service, QStringLiteral("apiKey"));
    const QList<QDBusObjectPath> made = OwnSession::items(service, QStringLiteral("cloudToken"));
    ASSERT_EQ(old.size(), 1);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(OwnSession::describe(made.first()),
              OwnSession::describe(old.first()).replace(QStringLiteral("user=apiKey"), QStringLiteral("user=cloudToken")));

    // Replaced either way: one item, the last value.
    EXPECT_EQ(text(client.write(service, QStringLiteral("apiKey"), QStringLiteral("second"))), text({}));
    EXPECT_EQ(text(oldRead(service, QStringLiteral("apiKey"))), text({QKeychain::NoError, {}, QStringLiteral("second")}));
    ASSERT_EQ(oldWrite(service, QStringLiteral("apiKey"), QStringLiteral("third")).error, QKeychain::NoError);
    EXPECT_EQ(text(client.read(service, QStringLiteral("apiKey"))), text({QKeychain::NoError, {}, QStringLiteral("third")}));
    EXPECT_EQ(OwnSession::items(service, QStringLiteral("apiKey")).size(), 1);

    // Removed either way, and only the account named.
    EXPECT_EQ(text(client.remove(service, QStringLiteral("apiKey"))), text({}));
    EXPECT_EQ(oldRead(service, QStringLiteral("apiKey")).error, QKeychain::EntryNotFound);
    EXPECT_EQ(text(client.read(service, QStringLiteral("cloudToken"))), text({QKeychain::NoError, {}, QStringLiteral("tok-") + typed}));
    EXPECT_EQ(oldRemove(service, QStringLiteral("cloudToken")).error, QKeychain::NoError);
    EXPECT_EQ(text(client.read(service, QStringLiteral("cloudToken"))), text(oldRead(service, QStringLiteral("cloudToken"))));
    EXPECT_EQ(client.read(service, QStringLiteral("cloudToken")).error, QKeychain::EntryNotFound);

    // Binary data QtKeychain stored (base64) reads as its text.
    auto *binary = new QKeychain::WritePasswordJob(service);
    binary->setKey(QStringLiteral("bytes"));
    binary->setBinaryData(typed.toUtf8());
    ASSERT_EQ(throughQtKeychain(binary).error, QKeychain::NoError);
    EXPECT_EQ(text(client.read(service, QStringLiteral("bytes"))), text({QKeychain::NoError, {}, typed}));
    EXPECT_EQ(text(client.remove(service, QStringLiteral("bytes"))), text({}));
    EXPECT_TRUE(OwnSession::items(service, QStringLiteral("bytes")).isEmpty());
}

// The keyring daemon starts again under a running client: its session with
// the old daemon is gone, and the next read opens one with the new daemon.
TEST(KeyringSecretStoreUnderAKeyring, AKeyringThatStartsAgainIsReadWithANewSession)
{
    OwnSession session(true);
    SecretServiceClient client(QDBusConnection::sessionBus());
    ASSERT_EQ(text(client.write(service, QStringLiteral("apiKey"), QStringLiteral("sk-before"))), text({}));
    session.restartKeyring();
    EXPECT_EQ(text(client.read(service, QStringLiteral("apiKey"))), text({QKeychain::NoError, {}, QStringLiteral("sk-before")}));
    EXPECT_EQ(text(client.write(service, QStringLiteral("apiKey"), QStringLiteral("sk-after"))), text({}));
    EXPECT_EQ(text(oldRead(service, QStringLiteral("apiKey"))), text({QKeychain::NoError, {}, QStringLiteral("sk-after")}));
}

// A locked keyring whose unlock prompt cannot be shown (no prompter on this
// bus: the prompt ends dismissed, as when the user cancels it). Removals and
// writes are the exceptions: QtKeychain reported a removal that left a locked
// key behind as done, and told a write refused that way as a keyring not there.
TEST(KeyringSecretStoreUnderAKeyring, ALockedKeyringAnswersAsQtKeychainDid)
{
    OwnSession session(true);
    SecretServiceClient client(QDBusConnection::sessionBus());
    ASSERT_EQ(oldWrite(service, QStringLiteral("apiKey"), QStringLiteral("sk-locked")).error, QKeychain::NoError);
    OwnSession::lockTheDefaultCollection();

    struct Case {
        const char *what;
        std::function<SecretServiceAnswer()> before, now;
        QKeychain::Error expected;
    };
    const Case cases[] = {
        {"a read of a stored key", [] { return oldRead(service, QStringLiteral("apiKey")); },
         [&] { return client.read(service, QStringLiteral("apiKey")); }, QKeychain::EntryNotFound},
        {"a read of no key", [] { return oldRead(service, QStringLiteral("cloudToken")); },
         [&] { return client.read(service, QStringLiteral("cloudToken")); }, QKeychain::EntryNotFound},
    };
    for (const Case &c : cases) {
        const SecretServiceAnswer before = c.before();
        EXPECT_EQ(before.error, c.expected) << c.what << ": " << text(before);
        EXPECT_EQ(text(c.now()), text(before)) << c.what;
    }
    const SecretServiceAnswer dismissed{QKeychain::AccessDeniedByUser, QStringLiteral("The keyring's prompt was dismissed"), {}};
    EXPECT_EQ(oldWrite(service, QStringLiteral("cloudToken"), QStringLiteral("tok")).error, QKeychain::AccessDenied);
    EXPECT_EQ(text(client.write(service, QStringLiteral("cloudToken"), QStringLiteral("tok"))), text(dismissed));
    EXPECT_EQ(text(client.remove(service, QStringLiteral("apiKey"))), text(dismissed));
    EXPECT_EQ(text(client.remove(service, QStringLiteral("cloudToken"))), text({})) << "nothing to remove";
    EXPECT_EQ(OwnSession::items(service, QStringLiteral("apiKey")).size(), 1) << "a locked item stays";
    EXPECT_TRUE(OwnSession::items(service, QStringLiteral("cloudToken")).isEmpty());

    // What the store makes of it.
    KeyringSecretStore store(service);
    EXPECT_EQ(store.read(QStringLiteral("apiKey")), std::nullopt);
    try {
        store.write(QStringLiteral("cloudToken"), QStringLiteral("tok"));
        FAIL() << "the write should have failed";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The secret was not saved: access to the system keyring was denied."));
    }
}

// A bus on which no keyring runs and none can be started.
TEST(KeyringSecretStoreUnderAKeyring, NoKeyringOnTheBusAnswersAsQtKeychainDid)
{
    OwnSession session(false);
    SecretServiceClient client(QDBusConnection::sessionBus());
    EXPECT_EQ(text(client.read(service, QStringLiteral("apiKey"))), text(oldRead(service, QStringLiteral("apiKey"))));
    EXPECT_EQ(text(client.write(service, QStringLiteral("apiKey"), QStringLiteral("x"))),
              text(oldWrite(service, QStringLiteral("apiKey"), QStringLiteral("x"))));
    EXPECT_EQ(text(client.remove(service, QStringLiteral("apiKey"))), text(oldRemove(service, QStringLiteral("apiKey"))));
    EXPECT_EQ(client.read(service, QStringLiteral("apiKey")).errorString,
              QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files"));

    KeyringSecretStore store(service, 10s);
    try {
        store.read(QStringLiteral("apiKey"));
        FAIL() << "the read should have failed";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.message(),
                  QStringLiteral("A saved secret could not be read: the system keyring is not available (The name "
                                 "org.freedesktop.secrets was not provided by any .service files). Make sure a Secret "
                                 "Service keyring such as GNOME Keyring or KWallet is running and unlocked, then try again."));
    }
}

namespace {

// Removals from a locked keyring, through the store (and, where given, the
// client itself): a prompt the user dismisses leaves the key and says so; one
// the user answers unlocks the keyring and the key goes.
void expectRemovalsFromALockedKeyringToAskFirst(bool throughTheClientToo)
{
    OwnSession session(true);
    std::optional<SecretServiceClient> client;
    if (throughTheClientToo)
        client.emplace(QDBusConnection::sessionBus());
    KeyringSecretStore store(service);
    const QString apiKey = QStringLiteral("apiKey");
    const auto storeLocked = [&] {
        ASSERT_EQ(oldWrite(service, apiKey, QStringLiteral("sk-Grüße 🔑 locked")).error, QKeychain::NoError);
        OwnSession::lockTheDefaultCollection();
    };
    storeLocked();

    session.startPrompter({QStringLiteral("dismiss")});
    if (client) {
        EXPECT_EQ(text(client->remove(service, apiKey)),
                  text({QKeychain::AccessDeniedByUser, QStringLiteral("The keyring's prompt was dismissed"), {}}));
        EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")});
        EXPECT_EQ(OwnSession::items(service, apiKey).size(), 1) << "the key stays";
    }
    try {
        store.remove(apiKey);
        ADD_FAILURE() << "the removal should have failed";
    } catch (const SecretStoreError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("The secret was not removed: access to the system keyring was denied."));
    }
    // An empty value is a removal too.
    EXPECT_THROW(store.write(apiKey, QString()), SecretStoreError);
    EXPECT_EQ(session.prompts(), (QStringList{QStringLiteral("password"), QStringLiteral("password")}));
    EXPECT_EQ(OwnSession::items(service, apiKey).size(), 1) << "the key stays";

    // The password the keyring daemon read at its start, newline and all.
    session.startPrompter({QStringLiteral("answer"), QStringLiteral("velmora-test\n")});
    if (client) {
        EXPECT_EQ(text(client->remove(service, apiKey)), text({}));
        EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")});
        EXPECT_TRUE(OwnSession::items(service, apiKey).isEmpty());
        // A read unlocks the same way.
        storeLocked();
        EXPECT_EQ(text(client->read(service, apiKey)), text({QKeychain::NoError, {}, QStringLiteral("sk-Grüße 🔑 locked")}));
        EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")});
        OwnSession::lockTheDefaultCollection();
    }
    EXPECT_NO_THROW(store.remove(apiKey));
    EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")});
    EXPECT_TRUE(OwnSession::items(service, apiKey).isEmpty());
    EXPECT_EQ(store.read(apiKey), std::nullopt);
}

} // namespace

TEST(KeyringSecretStoreUnderAKeyring, ARemovalFromALockedKeyringIsDoneOnlyOnceTheUnlockPromptIsAnswered)
{
    expectRemovalsFromALockedKeyringToAskFirst(true);
}

// On a Plasma 5 session without a KWallet daemon, QtKeychain keeps keys in the
// Secret Service (through libsecret): the store speaks to it itself there too,
// and its removals ask to unlock as everywhere else.
TEST(KeyringSecretStoreUnderAKeyring, APlasmaSessionWithoutKWalletAsksToUnlockBeforeARemovalToo)
{
    test::ScopedEnvironment current("XDG_CURRENT_DESKTOP", "KDE");
    test::ScopedEnvironment version("KDE_SESSION_VERSION", "5");
    expectRemovalsFromALockedKeyringToAskFirst(false);
}

// Saving a key into a locked keyring whose unlock prompt the user dismissed:
// refused for the reason a removal gives, once asked, and nothing changes;
// once the prompt is answered the key is saved.
TEST(KeyringSecretStoreUnderAKeyring, AWriteUnderADismissedUnlockPromptIsRefusedAsARemovalIs)
{
    OwnSession session(true);
    SecretServiceClient client(QDBusConnection::sessionBus());
    KeyringSecretStore store(service);
    const QString apiKey = QStringLiteral("apiKey");
    const QString kept = QStringLiteral("sk-Grüße 🔑 kept");
    ASSERT_EQ(oldWrite(service, apiKey, kept).error, QKeychain::NoError);
    OwnSession::lockTheDefaultCollection();
    session.startPrompter({QStringLiteral("dismiss")});

    const QString denied = QStringLiteral("access to the system keyring was denied.");
    struct Case {
        const char *what;
        std::function<void()> act;
        QString message;
    };
    const Case cases[] = {
        {"a removal", [&] { store.remove(apiKey); }, QStringLiteral("The secret was not removed: ") + denied},
        {"a key replaced", [&] { store.write(apiKey, QStringLiteral("sk-new")); }, QStringLiteral("The secret was not saved: ") + denied},
        {"a first key", [&] { store.write(QStringLiteral("cloudToken"), QStringLiteral("tok-ключ")); },
         QStringLiteral("The secret was not saved: ") + denied},
    };
    for (const Case &c : cases) {
        try {
            c.act();
            ADD_FAILURE() << c.what << " should have failed";
        } catch (const SecretStoreError &error) {
            EXPECT_EQ(error.message(), c.message) << c.what;
        }
        EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")}) << c.what << ": asked once";
    }
    EXPECT_EQ(text(client.write(service, apiKey, QStringLiteral("sk-new"))),
              text({QKeychain::AccessDeniedByUser, QStringLiteral("The keyring's prompt was dismissed"), {}}));
    EXPECT_TRUE(OwnSession::items(service, QStringLiteral("cloudToken")).isEmpty());

    session.startPrompter({QStringLiteral("answer"), QStringLiteral("velmora-test\n")});
    EXPECT_NO_THROW(store.write(QStringLiteral("cloudToken"), QStringLiteral("tok-ключ")));
    EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")});
    EXPECT_EQ(text(oldRead(service, QStringLiteral("cloudToken"))), text({QKeychain::NoError, {}, QStringLiteral("tok-ключ")}));
    EXPECT_EQ(text(oldRead(service, apiKey)), text({QKeychain::NoError, {}, kept})) << "the refused write changed nothing";
}

// A read under a dismissed unlock prompt finds nothing, as before, and asks
// once; the store tells it from a key that is not there, and asks again only
// when told to.
TEST(KeyringSecretStoreUnderAKeyring, AReadUnderADismissedUnlockPromptIsKnownAsRefused)
{
    OwnSession session(true);
    const QString apiKey = QStringLiteral("apiKey");
    const QString kept = QStringLiteral("sk-Grüße 🔑 kept");
    ASSERT_EQ(oldWrite(service, apiKey, kept).error, QKeychain::NoError);
    OwnSession::lockTheDefaultCollection();
    session.startPrompter({QStringLiteral("dismiss")});
    KeyringSecretStore store(service);

    EXPECT_EQ(store.read(apiKey), std::nullopt);
    EXPECT_TRUE(store.readWasRefused(apiKey));
    EXPECT_EQ(store.read(QStringLiteral("cloudToken")), std::nullopt);
    EXPECT_FALSE(store.readWasRefused(QStringLiteral("cloudToken"))) << "no key there";
    EXPECT_EQ(store.read(apiKey), std::nullopt);
    EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")}) << "asked once";

    session.startPrompter({QStringLiteral("answer"), QStringLiteral("velmora-test\n")});
    EXPECT_EQ(store.readAgain(apiKey), kept);
    EXPECT_FALSE(store.readWasRefused(apiKey));
    EXPECT_EQ(store.read(apiKey), kept);
    EXPECT_EQ(session.prompts(), QStringList{QStringLiteral("password")});
}

namespace {

// Where a KDE session's KWallet keeps the keys (KDE 4, or Plasma 5 with a
// KWallet daemon that answers), QtKeychain stays in charge: a key is read
// from KWallet, not from the Secret Service that holds one of the same name,
// and a read KWallet answered is no refused one.
void expectKeysToStayWithKWallet(const char *version)
{
    OwnSession session(true);
    test::ScopedEnvironment current("XDG_CURRENT_DESKTOP", "KDE");
    test::ScopedEnvironment kde("KDE_SESSION_VERSION", version);
    SecretServiceClient client(QDBusConnection::sessionBus());
    ASSERT_EQ(text(client.write(service, QStringLiteral("apiKey"), QStringLiteral("sk-secret-service"))), text({}));
    const bool plasma = QByteArray(version) == "5";
    KeyringSecretStore store(service);
    if (plasma) {
        session.startKWallet({QStringLiteral("apiKey=sk-KWallet 🔑")});
        EXPECT_EQ(store.read(QStringLiteral("apiKey")), QStringLiteral("sk-KWallet 🔑"));
        EXPECT_FALSE(store.readWasRefused(QStringLiteral("apiKey")));
        EXPECT_TRUE(session.kwalletCalls().contains(QStringLiteral("readPassword")));
    } else {
        EXPECT_THROW(store.read(QStringLiteral("apiKey")), SecretStoreError);
    }
}

} // namespace

TEST(KeyringSecretStoreUnderAKeyring, KeysStayWithKWalletOnAPlasmaSessionThatHasIt)
{
    expectKeysToStayWithKWallet("5");
}

// A KDE 4 session's KWallet daemon is never looked for: QtKeychain keeps keys there, running or not.
TEST(KeyringSecretStoreUnderAKeyring, KeysStayWithKWalletOnAKde4Session)
{
    expectKeysToStayWithKWallet("4");
}
