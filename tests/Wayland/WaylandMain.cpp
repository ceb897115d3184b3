// The main of a test program that runs inside a Wayland session of its own
// (WaylandSession): the session starts first, once for the whole program,
// then the program's QApplication connects to it as a Wayland client.
#include "WaylandSession.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char **argv)
{
    using velmora::test::WaylandSession;
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/velmora-test-home-XXXXXX"));
    if (!home.isValid())
        qFatal("cannot create a throw-away home for the tests");
    for (const auto &[name, folder] : {std::pair{"XDG_CONFIG_HOME", "config"}, std::pair{"XDG_DATA_HOME", "data"},
                                       std::pair{"XDG_CACHE_HOME", "cache"}, std::pair{"XDG_STATE_HOME", "state"}})
        qputenv(name, QFile::encodeName(home.filePath(QString::fromLatin1(folder))));
    ::testing::InitGoogleTest(&argc, argv);
    WaylandSession &session = WaylandSession::shared();
    if (!session.start(VELMORA_WAYLAND_DESKTOP)) {
        session.stop();
        return 1;
    }
    int status = 1;
    {
        QApplication app(argc, argv);
        QApplication::setApplicationName(QStringLiteral("velmora-tests"));
        status = RUN_ALL_TESTS();
        QDeadlineTimer deadline(500);
        while (!deadline.hasExpired()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (!QCoreApplication::eventDispatcher()->processEvents(QEventLoop::AllEvents))
                break;
        }
    }
    session.stop();
    return status;
}
