#pragma once

// Finding windows on the virtual X server with xdotool.

#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <chrono>

namespace velmora::test {

// The ids of the visible windows whose title matches `name` (a regular
// expression), looking again until there is one or `wait` has passed.
// xdotool's own --sync is not used: a window that goes away while xdotool
// reads it (a start-up window, a menu) ends xdotool with an X error, and the
// search then comes back empty long before any wait is over.
inline QStringList visibleWindowsNamed(const QString &name, std::chrono::milliseconds wait = {})
{
    const QDeadlineTimer deadline(wait);
    for (;;) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--name"), name});
        if (!search.waitForFinished(10000))
            search.kill();
        const QStringList found =
            QString::fromUtf8(search.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        if (!found.isEmpty() || deadline.hasExpired())
            return found;
        QThread::msleep(100);
    }
}

} // namespace velmora::test
