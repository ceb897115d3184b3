#pragma once

// The resident memory of a process, as /proc tells it.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace velmora::bench {

// VmRSS of process pid in megabytes; -1 when it cannot be read.
inline double rssOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace velmora::bench
