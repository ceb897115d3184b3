// Shared test main: one QApplication for the whole program, on the offscreen
// platform unless a display was chosen (desktop tests run under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <utility>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings, stores and caches of a test program live in a folder of its own,
    // never in the user's: the shared and standard suites open their files under
    // XDG_CONFIG_HOME, the store under XDG_DATA_HOME. Child processes inherit it.
    // (Qt's test mode puts them under the user's home instead, in folders every
    // test program running at the same time shares and empties: a test leaves it off.)
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/velmora-test-home-XXXXXX"));
    if (!home.isValid())
        qFatal("cannot create a throw-away home for the tests");
    for (const auto &[name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                       std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_STATE_HOME", "state"}})
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(folder))));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("velmora-tests"));
    const int status = RUN_ALL_TESTS();
    // Coroutines stopped by a test's last lines resume through the event loop;
    // let them unwind so that the leak checker sees only real leaks.
    QDeadlineTimer deadline(500);
    while (!deadline.hasExpired()) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents))
            break;
    }
    return status;
}
