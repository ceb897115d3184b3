// Shared test main: one QApplication for the whole program, on the offscreen
// platform unless a display was chosen (desktop tests run under Xvfb).
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
