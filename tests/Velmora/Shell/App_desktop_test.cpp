// The real executable under the virtual X server: `velmora` opens its main
// window, a second launch raises it instead of starting again.
#include "support/Await.h"
#include "support/FilePermissions.h"
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>

using velmora::test::visibleWindowsNamed;
using namespace std::chrono_literals;

namespace {

// A new user's home, on the X server, with the model catalogue at catalogueUrl.
QProcessEnvironment launchEnvironment(const velmora::test::TempDir &home, const QString &catalogueUrl)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), catalogueUrl);
    return env;
}

} // namespace

TEST(VelmoraApp, TheRunCommandOpensTheMainWindow)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
    velmora::test::TempDir home;
    const QProcessEnvironment env = launchEnvironment(home, QStringLiteral("http://127.0.0.1:9/"));

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted());
    const QStringList windows = visibleWindowsNamed(QStringLiteral("Velmora$"), 20s);
    ASSERT_EQ(windows.size(), 1);

    // A second launch hands over to the first and ends.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(visibleWindowsNamed(QStringLiteral("Velmora$")).size(), 1);

    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
}

// The launch's services start once the window is on screen: the model
// catalogue is asked for and saved, by a helper process, so that the HTTP
// library and its TLS stacks stay out of the application until it sends a
// request of its own. The launch reads the keys (the keyring's Secret Service
// over Qt's own D-Bus connection): libsecret stays out too.
TEST(VelmoraApp, TheLaunchAsksForTheModelCatalogueOnceItsWindowIsShown)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
    velmora::test::ScriptedHttpServer catalogue;
    catalogue.enqueue(velmora::test::HttpScript::json(
        200, R"({"p":{"id":"p","name":"P","models":{"m":{"id":"m","name":"M","tool_call":true}}}})"));
    velmora::test::TempDir home;
    const QProcessEnvironment env = launchEnvironment(home, catalogue.url("/catalogue.json").toString());

    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    app.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted());
    ASSERT_EQ(visibleWindowsNamed(QStringLiteral("Velmora$"), 20s).size(), 1);

    ASSERT_TRUE(catalogue.waitForRequests(1, 20s));
    EXPECT_EQ(catalogue.requests().at(0).method, "GET");
    EXPECT_EQ(catalogue.requests().at(0).path, "/catalogue.json");
    const auto saved = [&home] {
        QDirIterator files(home.filePath(QStringLiteral("XDG_CACHE_HOME")), {QStringLiteral("model_card_cache.json")},
                           QDir::Files, QDirIterator::Subdirectories);
        return files.hasNext();
    };
    for (int i = 0; i < 200 && !saved(); ++i)
        QThread::msleep(50);
    EXPECT_TRUE(saved());
    QFile maps(QStringLiteral("/proc/%1/maps").arg(app.processId()));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : {"libcurl", "libsecret"})
        EXPECT_FALSE(mapped.contains(library)) << library;

    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
}

// A profile whose data and configuration folders cannot be written (made
// read-only; the test drops root's power over file modes): the window opens
// and stays, the launch says that nothing can be saved and where, not that
// the store cannot be read, and nothing is made or changed in the folders.
TEST(VelmoraApp, FoldersThatCannotBeWrittenOpenTheWindowAndChangeNothing)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
    velmora::test::TempDir home;
    const QProcessEnvironment env = launchEnvironment(home, QStringLiteral("http://127.0.0.1:9/"));
    const QString config = home.filePath(QStringLiteral("XDG_CONFIG_HOME"));
    const QString data = home.filePath(QStringLiteral("XDG_DATA_HOME"));
    for (const QString &folder : {config, data}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    }

    QProcess app;
    app.setProcessEnvironment(env);
    app.setChildProcessModifier(&velmora::test::EnforcedFileModes::forChildProcess);
    app.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted());
    EXPECT_EQ(visibleWindowsNamed(QStringLiteral("Velmora$"), 20s).size(), 1);
    app.waitForFinished(2000);
    EXPECT_EQ(app.state(), QProcess::Running) << "the application ended: " << app.readAllStandardError().toStdString();
    const QString said = QString::fromUtf8(app.readAllStandardError());
    EXPECT_TRUE(said.contains(QLatin1String("cannot save in ") + data)) << said.toStdString();
    EXPECT_FALSE(said.contains(QLatin1String("cannot read its store"))) << said.toStdString();
    for (const QString &folder : {config, data}) {
        EXPECT_EQ(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
        EXPECT_EQ(velmora::test::fileMode(folder), 0555u);
        ::chmod(QFile::encodeName(folder).constData(), 0755);
    }
    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
}

namespace {

// The desktop's settings portal, played by this process on the test's bus:
// it answers the colour scheme asked (1 dark, 2 light).
class SchemePortal : public QDBusVirtualObject {
public:
    explicit SchemePortal(uint scheme) : m_scheme(scheme) {}
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != QLatin1String("org.freedesktop.portal.Settings")
            || message.member() != QLatin1String("Read"))
            return false;
        // The portal's Read wraps the value in two variants.
        const QVariant inner = QVariant::fromValue(QDBusVariant(QVariant(m_scheme)));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        return true;
    }

private:
    uint m_scheme;
};

// The mean lightness (0 to 1) of what the window shows.
double lightnessOf(const QString &window)
{
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong())).toImage();
    if (shot.isNull())
        return -1;
    double sum = 0;
    int samples = 0;
    for (int y = 0; y < shot.height(); y += 7)
        for (int x = 0; x < shot.width(); x += 7, ++samples)
            sum += QColor(shot.pixel(x, y)).lightnessF();
    return samples ? sum / samples : -1;
}

} // namespace

// A new user's window follows the desktop's appearance from the launch on,
// dark on a dark desktop, light on a light one.
TEST(VelmoraApp, TheWindowFollowsTheDesktopsAppearanceFromTheLaunch)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
    struct Case {
        const char *name;
        uint scheme;
        bool dark;
    };
    for (const Case c : {Case{"dark desktop", 1, true}, Case{"light desktop", 2, false}}) {
        SCOPED_TRACE(c.name);
        const QString connectionName = QStringLiteral("scheme-portal");
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        ASSERT_TRUE(bus.isConnected());
        SchemePortal portal(c.scheme);
        ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));

        velmora::test::TempDir home;
        QProcess app;
        app.setProcessEnvironment(launchEnvironment(home, QStringLiteral("http://127.0.0.1:9/")));
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(QStringLiteral(VELMORA_EXECUTABLE), {});
        ASSERT_TRUE(app.waitForStarted());
        // The portal answers from this thread's loop while the window comes.
        QStringList windows;
        ASSERT_TRUE(velmora::test::spinUntil(
            [&] { return !(windows = visibleWindowsNamed(QStringLiteral("Velmora$"))).isEmpty(); }, 20s));
        double lightness = -1;
        const bool shown = velmora::test::spinUntil(
            [&] {
                lightness = lightnessOf(windows.first());
                // Black until the window's first frame is drawn.
                return lightness > 0.02 && (c.dark ? lightness < 0.35 : lightness > 0.65);
            },
            10s);
        EXPECT_TRUE(shown) << "the window's mean lightness is " << lightness;

        app.terminate();
        EXPECT_TRUE(app.waitForFinished(10000));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
        QDBusConnection::disconnectFromBus(connectionName);
    }
}
