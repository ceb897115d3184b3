// Quits while a job of the image tiles' pool is still running, and tells
// whether that job had ended by the time the application's closing routines
// were done: exit status 0 if it had, 1 if it ran on into the application's
// teardown.
#include "Velmora/Components/FileImageItem.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <atomic>
#include <cstdio>
#include <semaphore>

namespace {

std::binary_semaphore release{0};
std::atomic<bool> jobEnded = false;
bool endedBeforeTeardown = false;

} // namespace

int main(int argc, char **argv)
{
    {
        QCoreApplication app(argc, argv);
        // The application calls its closing routines in the reverse order of
        // their registration: this one last, after the tiles' own.
        qAddPostRoutine([] { endedBeforeTeardown = jobEnded; });
        QThreadPool &pool = velmora::FileImageItem::workPool();
        // And this one first: the job ends only once the application closes.
        qAddPostRoutine([] { release.release(); });
        pool.start([] {
            release.acquire();
            jobEnded = true;
        });
    }
    std::printf("%s\n", endedBeforeTeardown ? "ended before the teardown" : "still running in the teardown");
    return endedBeforeTeardown ? 0 : 1;
}
