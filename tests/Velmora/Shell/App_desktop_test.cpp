// The real executable under the virtual X server: `velmora` opens its main
// window, a second launch raises it instead of starting again.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// The visible windows whose title matches; with sync, xdotool waits until
// there is one (the test gives up after 20 s).
QStringList windowsNamed(const QString &name, bool sync = false)
{
    QProcess search;
    QStringList args{QStringLiteral("search")};
    if (sync)
        args << QStringLiteral("--sync");
    args << QStringLiteral("--onlyvisible") << QStringLiteral("--name") << name;
    search.start(QStringLiteral("xdotool"), args);
    if (!search.waitForFinished(20000))
        search.kill();
    return QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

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
    const QStringList windows = windowsNamed(QStringLiteral("Velmora$"), true);
    ASSERT_EQ(windows.size(), 1);

    // A second launch hands over to the first and ends.
    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(VELMORA_EXECUTABLE), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(windowsNamed(QStringLiteral("Velmora$")).size(), 1);

    app.terminate();
    EXPECT_TRUE(app.waitForFinished(10000));
}
