#pragma once

// The main thread's CPU time per frame of a Qt Quick window, for the timed
// benchmark drivers: between two frames in all, and the part before the
// scene graph's sync ("work": what the application itself did that frame).
// With a render thread (OpenGL) the sync and the drawing happen there, while
// the main thread waits: all of the main thread's time is then work. And the
// process's resident memory.

#include <QList>
#include <QObject>
#include <QQuickWindow>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace velmora::bench {

inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

struct Figures {
    std::vector<double> values;
    double at(double q) const
    {
        if (values.empty())
            return 0;
        auto sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    }
    double max() const { return values.empty() ? 0 : *std::max_element(values.begin(), values.end()); }
};

// Per frame: CPU between two frames, and the part of it the scene graph took.
class FrameMeter {
public:
    explicit FrameMeter(QQuickWindow *window)
    {
        m_connections << QObject::connect(window, &QQuickWindow::beforeSynchronizing, window,
                                          [this, window] {
                                              if (QThread::currentThread() == window->thread())
                                                  m_syncStart = threadCpuMs();
                                              else
                                                  threaded = true;
                                          },
                                          Qt::DirectConnection)
                      << QObject::connect(window, &QQuickWindow::frameSwapped, window, [this] {
                             const double now = threadCpuMs();
                             if (m_last > 0) {
                                 all.values.push_back(now - m_last);
                                 work.values.push_back(m_syncStart > m_last ? m_syncStart - m_last : now - m_last);
                             }
                             m_last = now;
                         });
    }
    ~FrameMeter()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
    }
    Figures work, all;
    bool threaded = false;

private:
    QList<QMetaObject::Connection> m_connections;
    double m_last = 0;
    double m_syncStart = 0;
};

// The process's resident memory now.
inline double residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

} // namespace velmora::bench
