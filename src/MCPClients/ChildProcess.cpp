#include "MCPClients/ChildProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qsizetype stderrTailBytes = 4096;

// The ticker's period, which a wait on the spot is rounded up to (each tick
// wakes a thread: a shorter period costs every call more), and how many ticks
// without a wait stop it.
constexpr std::chrono::microseconds spotWaitTick(4000);
constexpr int idleTicksBeforeRest = 1;

#if defined(__x86_64__) && defined(__linux__)
// A read(2) whose system call instruction sits at a known address, so that a
// signal that comes while it waits can end it (see SpotWaits).
extern "C" long velmoraSpotRead(int fd, void *buffer, size_t size);
extern "C" const char velmoraSpotReadCall[];
asm(R"(
    .pushsection .text.velmoraSpotRead,"ax",@progbits
    .globl velmoraSpotRead
    .hidden velmoraSpotRead
    .type velmoraSpotRead,@function
velmoraSpotRead:
    xorl %eax, %eax
    .globl velmoraSpotReadCall
    .hidden velmoraSpotReadCall
velmoraSpotReadCall:
    syscall
    ret
    .size velmoraSpotRead, .-velmoraSpotRead
    .popsection
)");

// A write(2) as the system call itself, for a request's message: the C
// library's wrapper runs its cancellation bookkeeping around it in a process
// with more than one thread (ours has the watcher below), more code than the
// write. Nothing here is ever cancelled. Returns the count, or -errno.
inline long directWrite(int fd, const void *bytes, size_t size)
{
    long result;
    asm volatile("syscall"
                 : "=a"(result)
                 : "0"(long(SYS_write)), "D"(long(fd)), "S"(bytes), "d"(size)
                 : "rcx", "r11", "memory");
    return result;
}

// A wait on the spot for a quick answer must be bounded, but a pipe's
// blocking read takes no time-out, and a wait with one (a poll's, an epoll's
// beside the pipe, a linked time-out) costs a timer or a second system call
// for each wait, which on a virtual machine costs as much as the answer
// itself. So the wait is the very read a bare client makes, and a watcher
// thread, woken by a ticker that runs only while waits come (it stops at the
// first tick that saw none), interrupts a read that has gone on past its time
// with a signal. The signal is sent only while a read is past its time, and
// restarts whatever else it meets (SA_RESTART); its handler ends only that
// read's system call, by turning its restart into EINTR. One wait at a time
// in the process; the others wait with a poll.
class SpotWaits {
public:
    static SpotWaits *instance()
    {
        static SpotWaits *const waits = [] {
            auto *made = new SpotWaits; // for the process's life: its thread never ends
            if (made->m_ticker >= 0)
                return made;
            delete made;
            return static_cast<SpotWaits *>(nullptr);
        }();
        return waits;
    }

    // Reads fd (a blocking one) until about `until`, as read(2) would; -1 with
    // EAGAIN when the time came first, and also when another wait is going on
    // or this thread cannot be interrupted (errno EBUSY then: wait otherwise).
    ssize_t read(int fd, char *buffer, size_t size, std::chrono::steady_clock::time_point until)
    {
        thread_local const bool interruptible = [] {
            sigset_t blocked;
            return ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked) == 0 && !sigismember(&blocked, signalNumber());
        }();
        if (!interruptible || m_busy.exchange(true, std::memory_order_acquire)) {
            errno = EBUSY;
            return -1;
        }
        m_waiter.store(::pthread_self(), std::memory_order_relaxed);
        m_waited.store(true, std::memory_order_relaxed);
        while (true) {
            m_until.store(until.time_since_epoch().count(), std::memory_order_seq_cst);
            if (m_resting.load(std::memory_order_seq_cst))
                wake();
            const long n = velmoraSpotRead(fd, buffer, size);
            m_until.store(0, std::memory_order_seq_cst);
            if (n >= 0) {
                m_busy.store(false, std::memory_order_release);
                return n;
            }
            if (n != -EINTR || std::chrono::steady_clock::now() >= until) {
                m_busy.store(false, std::memory_order_release);
                errno = n == -EINTR ? EAGAIN : int(-n);
                return -1;
            }
        }
    }

private:
    static int signalNumber() { return SIGRTMIN + 5; }

    SpotWaits()
    {
        struct sigaction current {};
        if (::sigaction(signalNumber(), nullptr, &current) != 0 || current.sa_handler != SIG_DFL
            || (current.sa_flags & SA_SIGINFO))
            return; // the signal is someone else's
        struct sigaction ours {};
        ours.sa_sigaction = &interrupted;
        ours.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&ours.sa_mask);
        m_ticker = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC);
        if (m_ticker < 0 || ::sigaction(signalNumber(), &ours, nullptr) != 0) {
            closeTicker();
            return;
        }
        // The watcher takes none of the process's signals: they go where they went before it.
        sigset_t all, before;
        sigfillset(&all);
        ::pthread_sigmask(SIG_SETMASK, &all, &before);
        try {
            std::thread([this] { watch(); }).detach();
        } catch (const std::system_error &) {
            closeTicker();
        }
        ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    void closeTicker()
    {
        if (m_ticker >= 0)
            ::close(m_ticker);
        m_ticker = -1;
    }

    void setTicker(bool ticking)
    {
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(spotWaitTick).count();
        const itimerspec period = ticking ? itimerspec{{0, long(nanoseconds)}, {0, long(nanoseconds)}} : itimerspec{};
        ::timerfd_settime(m_ticker, 0, &period, nullptr);
    }

    // A wait began while the ticker rested.
    void wake()
    {
        const std::lock_guard lock(m_restLock);
        if (m_resting.load(std::memory_order_seq_cst)) {
            setTicker(true);
            m_resting.store(false, std::memory_order_seq_cst);
        }
    }

    void watch()
    {
        int idleTicks = 0;
        while (true) {
            quint64 ticks = 0;
            if (::read(m_ticker, &ticks, sizeof ticks) < 0 && errno != EINTR)
                return;
            const auto until = m_until.load(std::memory_order_seq_cst);
            if (until != 0 || m_waited.exchange(false, std::memory_order_relaxed)) {
                idleTicks = 0;
                if (until != 0 && std::chrono::steady_clock::now().time_since_epoch().count() >= until
                    && m_until.load(std::memory_order_seq_cst) == until)
                    ::pthread_kill(m_waiter.load(std::memory_order_relaxed), signalNumber());
                continue;
            }
            if (++idleTicks < idleTicksBeforeRest)
                continue;
            // Rests unless a wait begins meanwhile: a wait stores its time
            // and then looks whether the ticker rests; the ticker says it
            // rests and then looks for a wait, so one of the two sees the
            // other.
            const std::lock_guard lock(m_restLock);
            m_resting.store(true, std::memory_order_seq_cst);
            if (m_until.load(std::memory_order_seq_cst) != 0) {
                m_resting.store(false, std::memory_order_seq_cst);
                continue;
            }
            setTicker(false);
            idleTicks = 0;
        }
    }

    // Ends the spot read's system call when the signal met it there: the
    // kernel has set it up to start again, which becomes EINTR instead.
    static void interrupted(int, siginfo_t *, void *context)
    {
        auto &registers = static_cast<ucontext_t *>(context)->uc_mcontext.gregs;
        if (registers[REG_RIP] == greg_t(velmoraSpotReadCall) && registers[REG_RAX] == SYS_read) {
            registers[REG_RAX] = -EINTR;
            registers[REG_RIP] += 2; // past the two bytes of the syscall instruction
        }
    }

    int m_ticker = -1;
    std::atomic<bool> m_busy{false};
    std::atomic<std::chrono::steady_clock::rep> m_until{0}; // while a read waits: when it is to end
    std::atomic<pthread_t> m_waiter{};
    std::atomic<bool> m_waited{false}; // since the ticker's last tick
    std::mutex m_restLock;
    std::atomic<bool> m_resting{true}; // the ticker stopped, until the next wait
};
#else
inline long directWrite(int fd, const void *bytes, size_t size)
{
    const ssize_t n = ::write(fd, bytes, size);
    return n < 0 ? -errno : n;
}

// Elsewhere a wait on the spot is a poll with a time-out.
class SpotWaits {
public:
    static SpotWaits *instance() { return nullptr; }
    ssize_t read(int, char *, size_t, std::chrono::steady_clock::time_point) { return -1; }
};
#endif

int exitStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Waits for a child that is no longer wanted, killing it after the grace
// period, and deletes itself once the child is reaped.
class Reaper : public QObject {
public:
    Reaper(pid_t pid, int pidfd) : m_pid(pid), m_pidfd(pidfd)
    {
        if (m_pidfd >= 0) {
            auto *notifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { tryReap(); });
        } else {
            auto *poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this] { tryReap(); });
            poll->start(100);
        }
        QTimer::singleShot(std::chrono::seconds(2), this, [this] { ::kill(m_pid, SIGKILL); });
        tryReap();
    }
    ~Reaper() override
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

private:
    void tryReap()
    {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) != 0)
            deleteLater();
    }

    pid_t m_pid;
    int m_pidfd;
};

} // namespace

ChildProcess::ChildProcess(QObject *parent) : QObject(parent) {}

ChildProcess::~ChildProcess()
{
    close();
}

bool ChildProcess::start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment)
{
    // Everything the child needs is made before the fork: after it only system calls run.
    const std::string path = QFile::encodeName(program).toStdString();
    std::vector<std::string> argStrings{path};
    for (const QString &argument : arguments)
        argStrings.push_back(argument.toStdString());
    std::vector<std::string> envStrings;
    const QStringList keys = environment.keys();
    for (const QString &key : keys)
        envStrings.push_back((key + QLatin1Char('=') + environment.value(key)).toStdString());
    std::vector<char *> argv, envp;
    for (auto &s : argStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto &s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    int in[2], out[2], err[2], exec[2];
    if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC) || ::pipe2(exec, O_CLOEXEC)) {
        m_startError = QString::fromLocal8Bit(::strerror(errno));
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::vfork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent)
            ::_exit(127);
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::execve(argv[0], argv.data(), envp.data());
        const int reason = errno;
        [[maybe_unused]] auto written = ::write(exec[1], &reason, sizeof reason);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    ::close(exec[1]);
    bool started = pid > 0;
    if (started) {
        int reason = 0;
        ssize_t n;
        do {
            n = ::read(exec[0], &reason, sizeof reason);
        } while (n < 0 && errno == EINTR);
        if (n > 0) {
            ::waitpid(pid, nullptr, 0);
            started = false;
            m_startError = QString::fromLocal8Bit(::strerror(reason));
        }
    } else {
        m_startError = QString::fromLocal8Bit(::strerror(errno));
    }
    ::close(exec[0]);
    if (!started) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return false;
    }
    m_pid = pid;
    m_in = in[1];
    m_out = out[0];
    m_err = err[0];
    for (int fd : {m_in, m_out, m_err})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    openSpotWait();
    m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));

    m_outNotifier = new QSocketNotifier(m_out, QSocketNotifier::Read, this);
    m_outputOpen = true;
    connect(m_outNotifier, &QSocketNotifier::activated, this, [this] { readOutput(); });
    m_errNotifier = new QSocketNotifier(m_err, QSocketNotifier::Read, this);
    connect(m_errNotifier, &QSocketNotifier::activated, this, [this] { readErrors(); });
    m_inNotifier = new QSocketNotifier(m_in, QSocketNotifier::Write, this);
    m_inNotifier->setEnabled(false);
    connect(m_inNotifier, &QSocketNotifier::activated, this, [this] { flushInput(); });
    if (m_pidfd >= 0) {
        m_exitNotifier = new QSocketNotifier(m_pidfd, QSocketNotifier::Read, this);
        connect(m_exitNotifier, &QSocketNotifier::activated, this, [this] { reap(); });
    } else {
        auto *poll = new QTimer(this);
        connect(poll, &QTimer::timeout, this, [this] { reap(); });
        poll->start(100);
    }
    return true;
}

bool ChildProcess::write(const QByteArray &bytes)
{
    return write(bytes, QByteArrayView());
}

bool ChildProcess::write(QByteArrayView bytes, QByteArrayView more)
{
    if (m_in < 0 || m_exitCode)
        return false;
    if (!m_pending.isEmpty()) {
        m_pending.append(bytes).append(more);
        return true;
    }
    // Both pieces in one system call, as far as the pipe takes them.
    qsizetype done = 0;
    const qsizetype total = bytes.size() + more.size();
    while (done < total) {
        iovec pieces[2];
        int count = 0;
        if (done < bytes.size())
            pieces[count++] = {const_cast<char *>(bytes.data()) + done, size_t(bytes.size() - done)};
        const qsizetype intoMore = std::max<qsizetype>(0, done - bytes.size());
        if (intoMore < more.size())
            pieces[count++] = {const_cast<char *>(more.data()) + intoMore, size_t(more.size() - intoMore)};
        long n;
        if (count == 1) {
            n = directWrite(m_in, pieces[0].iov_base, pieces[0].iov_len);
        } else {
            const ssize_t written = ::writev(m_in, pieces, count);
            n = written < 0 ? -errno : written;
        }
        if (n > 0) {
            done += n;
        } else if (n == -EINTR) {
            continue;
        } else if (n == -EAGAIN) {
            if (done < bytes.size())
                m_pending = bytes.sliced(done).toByteArray() + more.toByteArray();
            else
                m_pending = more.sliced(done - bytes.size()).toByteArray();
            m_inNotifier->setEnabled(true);
            return true;
        } else {
            return false; // the child closed its input
        }
    }
    return true;
}

void ChildProcess::flushInput()
{
    const QByteArray pending = std::exchange(m_pending, QByteArray());
    m_inNotifier->setEnabled(false);
    write(pending);
}

void ChildProcess::readOutput()
{
    readOutput({[](void *context, QByteArrayView bytes) {
                    auto *self = static_cast<ChildProcess *>(context);
                    if (self->onOutput)
                        self->onOutput(bytes);
                },
                this});
}

void ChildProcess::readOutput(OutputSink sink)
{
    char buffer[65536];
    while (m_out >= 0) {
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n > 0) {
            sink.take(sink.context, QByteArrayView(buffer, n));
            if (n < qsizetype(sizeof buffer))
                break;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0)
                endOfOutput();
            break;
        }
    }
}

// A wait on the spot reads the output blocking (see SpotWaits), through a
// file description of its own: the event loop's reads of the same pipe do not
// block.
void ChildProcess::openSpotWait()
{
    if (!SpotWaits::instance())
        return;
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(m_out);
    m_outWait = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

bool ChildProcess::waitForOutput(std::chrono::steady_clock::time_point until, OutputSink sink)
{
    if (!m_outputOpen)
        return false;
    char buffer[65536];
    ssize_t n = -1;
    bool busy = true; // no blocking read of our own to be had
    if (m_outWait >= 0) {
        n = SpotWaits::instance()->read(m_outWait, buffer, sizeof buffer, until);
        busy = n < 0 && errno == EBUSY;
    }
    if (busy) [[unlikely]] {
        while (true) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd output{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&output, 1, int(left.count())) == 0)
                return false;
            n = ::read(m_out, buffer, sizeof buffer);
            if (n >= 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
    }
    if (n < 0)
        return false; // the time came first, or a failure, which the next read meets
    if (n == 0) {
        endOfOutput();
        return true;
    }
    sink.take(sink.context, QByteArrayView(buffer, n));
    if (n == qsizetype(sizeof buffer))
        readOutput(sink);
    return true;
}

void ChildProcess::endOfOutput()
{
    m_outputOpen = false;
    if (m_outNotifier)
        m_outNotifier->setEnabled(false);
}

void ChildProcess::readErrors()
{
    char buffer[65536];
    while (m_err >= 0) {
        const ssize_t n = ::read(m_err, buffer, sizeof buffer);
        if (n > 0) {
            m_stderrTail.append(buffer, n);
            if (m_stderrTail.size() > stderrTailBytes)
                m_stderrTail = m_stderrTail.right(stderrTailBytes);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 && m_errNotifier)
                m_errNotifier->setEnabled(false);
            break;
        }
    }
}

void ChildProcess::reap()
{
    int status = 0;
    if (m_pid <= 0 || ::waitpid(pid_t(m_pid), &status, WNOHANG) <= 0)
        return;
    m_exitCode = exitStatus(status);
    if (m_exitNotifier)
        m_exitNotifier->setEnabled(false);
    // What the child wrote before it ended is still in the pipes.
    readOutput();
    readErrors();
    if (auto exited = std::exchange(onExit, nullptr))
        exited(*m_exitCode);
}

void ChildProcess::close()
{
    onOutput = nullptr;
    onExit = nullptr;
    for (QSocketNotifier *notifier : {m_outNotifier, m_errNotifier, m_inNotifier, m_exitNotifier}) {
        if (notifier) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    m_outNotifier = m_errNotifier = m_inNotifier = m_exitNotifier = nullptr;
    m_outputOpen = false;
    closeFd(m_in);
    closeFd(m_out);
    closeFd(m_err);
    if (m_pid > 0 && !m_exitCode) {
        ::kill(pid_t(m_pid), SIGTERM);
        (new Reaper(pid_t(m_pid), std::exchange(m_pidfd, -1)))->setParent(QCoreApplication::instance());
    }
    closeFd(m_pidfd);
    closeFd(m_outWait);
    m_pid = 0;
}

} // namespace velmora
