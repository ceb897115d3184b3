// The real executable under the virtual X server: `velmora` opens its main
// window, a second launch raises it instead of starting again.
#include "support/TempDir.h"
#include "support/XWindows.h"

#include <gtest/gtest.h>

#include <QProcess>

using velmora::test::visibleWindowsNamed;
using namespace std::chrono_literals;

TEST(VelmoraApp, TheRunCommandOpensTheMainWindow)
{
    ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "runs under Xvfb";
    velmora::test::TempDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        env.insert(QString::fromLatin1(name), home.filePath(QString::fromLatin1(name)));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("VELMORA_MODEL_CATALOGUE_URL"), QStringLiteral("http://127.0.0.1:9/"));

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
