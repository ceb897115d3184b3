// The floor's client (sse_floor_client.c) with one change: it waits for its
// socket in Qt's event loop (the thread's default event dispatcher, a socket
// notifier, processEvents() until the notifier fires), as every client that
// runs on a Qt thread does, instead of in epoll_wait(). It reads, scans and
// reports exactly as the floor does, so its CPU over the floor's is what the
// event loop alone costs per event, before any HTTP or parsing: the part of
// the engine's figure that any transport woken by that loop pays.
#include <QCoreApplication>
#include <QSocketNotifier>

namespace {

QCoreApplication *application = nullptr;
QSocketNotifier *notifier = nullptr;
bool readable = false;

} // namespace

extern "C" int floor_loop_start(int argc, char **argv, int fd)
{
    static int count = argc;
    application = new QCoreApplication(count, argv);
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, [] { readable = true; });
    return 0;
}

extern "C" int floor_loop_wait(void)
{
    readable = false;
    while (!readable)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return 0;
}
