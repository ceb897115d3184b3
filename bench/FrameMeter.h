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

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace velmora::bench {

inline double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The calling thread's kernel time (ms) and minor page faults so far.
inline void threadKernelFigures(double &systemMs, long &faults, long &switches)
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    systemMs = double(usage.ru_stime.tv_sec) * 1e3 + double(usage.ru_stime.tv_usec) / 1e3;
    faults = usage.ru_minflt;
    switches = usage.ru_nvcsw + usage.ru_nivcsw;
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
                             double system = 0;
                             long faults = 0;
                             long switches = 0;
                             threadKernelFigures(system, faults, switches);
                             if (m_last > 0) {
                                 all.values.push_back(now - m_last);
                                 work.values.push_back(m_syncStart > m_last ? m_syncStart - m_last : now - m_last);
                                 kernel.values.push_back(system - m_lastSystem);
                                 pageFaults.push_back(faults - m_lastFaults);
                                 contextSwitches.push_back(switches - m_lastSwitches);
                             }
                             m_last = now;
                             m_lastSystem = system;
                             m_lastFaults = faults;
                             m_lastSwitches = switches;
                         });
    }
    ~FrameMeter()
    {
        for (const auto &c : m_connections)
            QObject::disconnect(c);
    }
    Figures work, all;
    // Per frame: the part of "all" spent in the kernel (tick-grained), the
    // minor page faults and the context switches of the main thread.
    Figures kernel;
    std::vector<long> pageFaults, contextSwitches;
    bool threaded = false;

    // With VELMORA_BENCH_WORST=N in the environment: the N costliest frames
    // of "all" (or of "work") with their kernel share, to tell where peaks
    // come from.
    void printWorst(const char *label, bool byWork = false) const
    {
        const Figures &cost = byWork ? work : all;
        const char *wanted = std::getenv("VELMORA_BENCH_WORST");
        const size_t count = wanted ? size_t(std::atoi(wanted)) : 0;
        std::vector<size_t> order(all.values.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cost.values[a] > cost.values[b]; });
        for (size_t i = 0; i < std::min(count, order.size()); ++i) {
            const size_t at = order[i];
            std::printf("%s: frame %zu: all %.2f ms, work %.2f ms, kernel %.1f ms, %ld page faults, %ld switches\n",
                        label, at, all.values[at], work.values[at], kernel.values[at], pageFaults[at],
                        contextSwitches[at]);
        }
    }

private:
    QList<QMetaObject::Connection> m_connections;
    double m_last = 0;
    double m_syncStart = 0;
    double m_lastSystem = 0;
    long m_lastFaults = 0;
    long m_lastSwitches = 0;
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
