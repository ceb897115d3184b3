// The real executable under the virtual X server: `velmora` opens its main
// window, a second launch raises it instead of starting again.
#include "support/ScriptedHttpServer.h"
#include "support/TempDir.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>

#include <QProcess>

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

// The launch's services start once the window is on screen (the HTTP library
// loading meanwhile on a thread of its own): the model catalogue is asked for.
TEST(VelmoraApp, TheLaunchAsksForTheModelCatalogueOnceItsWindowIsShown)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
    velmora::test::ScriptedHttpServer catalogue;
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

    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
}
