#include "MCPClients/ChildProcess.h"

#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qsizetype stderrTailBytes = 4096;

// The ticker's period, which a wait on the spot is rounded up to, and how
// often it is checked for waits that have stopped.
constexpr std::chrono::microseconds spotWaitTick(1000);
constexpr std::chrono::seconds tickerIdleCheck(1);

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
    openWaitSet();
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
        const ssize_t n = ::writev(m_in, pieces, count);
        if (n > 0) {
            done += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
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
    char buffer[65536];
    while (m_out >= 0) {
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n > 0) {
            if (onOutput)
                onOutput(QByteArrayView(buffer, n));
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

// A wait on the spot must be bounded, but a pipe's read takes no time-out,
// and a poll with one arms a timer for each wait, which on a virtual machine
// costs as much as the answer itself. So the output and a ticker are waited on
// together without a time-out: the ticker, armed once per burst of waits,
// ends a wait that has gone on for long enough, and is stopped once the waits
// stop (see tickerIdle()).
void ChildProcess::openWaitSet()
{
    m_waitSet = ::epoll_create1(EPOLL_CLOEXEC);
    m_ticker = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event output{EPOLLIN, {}};
    output.data.fd = m_out;
    epoll_event tick{EPOLLIN, {}};
    tick.data.fd = m_ticker;
    if (m_waitSet < 0 || m_ticker < 0 || ::epoll_ctl(m_waitSet, EPOLL_CTL_ADD, m_out, &output) != 0
        || ::epoll_ctl(m_waitSet, EPOLL_CTL_ADD, m_ticker, &tick) != 0) {
        closeFd(m_waitSet);
        closeFd(m_ticker);
    }
}

void ChildProcess::setTicking(bool ticking)
{
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(spotWaitTick).count();
    const itimerspec period = ticking ? itimerspec{{0, long(nanoseconds)}, {0, long(nanoseconds)}} : itimerspec{};
    ::timerfd_settime(m_ticker, 0, &period, nullptr);
    m_ticking = ticking;
    if (!ticking)
        return;
    if (!m_tickerIdle) {
        m_tickerIdle = new QTimer(this);
        m_tickerIdle->setInterval(tickerIdleCheck);
        connect(m_tickerIdle, &QTimer::timeout, this, [this] { tickerIdle(); });
    }
    m_spotWaits = 0;
    m_tickerIdle->start();
}

void ChildProcess::tickerIdle()
{
    if (std::exchange(m_spotWaits, 0) == 0) {
        setTicking(false);
        m_tickerIdle->stop();
    }
}

bool ChildProcess::waitForOutput(std::chrono::steady_clock::time_point until)
{
    if (!m_outputOpen)
        return false;
    if (m_waitSet >= 0) {
        if (!m_ticking)
            setTicking(true);
        ++m_spotWaits;
    }
    char buffer[65536];
    while (true) {
        if (m_waitSet >= 0) {
            epoll_event events[2];
            const int count = ::epoll_wait(m_waitSet, events, 2, -1);
            if (count < 0 && errno != EINTR)
                return false;
            bool output = false;
            for (int i = 0; i < count; ++i) {
                if (events[i].data.fd == m_ticker) {
                    quint64 ticks = 0;
                    [[maybe_unused]] auto drained = ::read(m_ticker, &ticks, sizeof ticks);
                } else {
                    output = true;
                }
            }
            if (!output) {
                if (std::chrono::steady_clock::now() >= until)
                    return false;
                continue;
            }
        } else {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            pollfd output{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&output, 1, int(left.count())) == 0)
                return false;
        }
        const ssize_t n = ::read(m_out, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n < 0)
            return false; // a failure, which the next read meets
        if (n == 0) {
            endOfOutput();
            return true;
        }
        if (onOutput)
            onOutput(QByteArrayView(buffer, n));
        if (n == qsizetype(sizeof buffer))
            readOutput();
        return true;
    }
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
    closeFd(m_waitSet);
    closeFd(m_ticker);
    m_ticking = false;
    if (m_tickerIdle)
        m_tickerIdle->stop();
    m_pid = 0;
}

} // namespace velmora
