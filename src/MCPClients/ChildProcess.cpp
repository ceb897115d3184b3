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
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace velmora {

namespace {

constexpr qsizetype stderrTailBytes = 4096;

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

    // Standard output is a stream socket rather than a pipe (to the child
    // they read and write alike): a wait for an answer expected at once is
    // then one read with a time-out (see waitForOutput()), where a pipe needs
    // a poll and a read, each a system call that costs as much as the answer.
    int in[2], out[2], err[2], exec[2];
    if (::pipe2(in, O_CLOEXEC) || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) || ::pipe2(err, O_CLOEXEC)
        || ::pipe2(exec, O_CLOEXEC)) {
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
    for (int fd : {m_in, m_err})
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // The output socket stays blocking for waitForOutput(); every other read
    // of it asks not to wait. Nothing is ever sent to the child on it.
    ::shutdown(m_out, SHUT_WR);
    m_pidfd = int(::syscall(SYS_pidfd_open, pid, 0));

    m_outNotifier = new QSocketNotifier(m_out, QSocketNotifier::Read, this);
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
        const ssize_t n = ::recv(m_out, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) {
            if (onOutput)
                onOutput(QByteArrayView(buffer, n));
            if (n < qsizetype(sizeof buffer))
                break;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (n == 0 && m_outNotifier)
                m_outNotifier->setEnabled(false); // end of output
            break;
        }
    }
}

bool ChildProcess::waitForOutput(std::chrono::microseconds bound)
{
    if (m_out < 0 || !m_outNotifier || !m_outNotifier->isEnabled())
        return false;
    if (bound != m_outputWait) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(bound);
        const timeval wait{time_t(seconds.count()), suseconds_t((bound - seconds).count())};
        if (::setsockopt(m_out, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0)
            return false;
        m_outputWait = bound;
    }
    char buffer[65536];
    ssize_t n;
    do {
        n = ::recv(m_out, buffer, sizeof buffer, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return false; // nothing by then (or a failure, which the next read meets)
    if (n == 0) {
        m_outNotifier->setEnabled(false); // end of output
        return true;
    }
    if (onOutput)
        onOutput(QByteArrayView(buffer, n));
    if (n == qsizetype(sizeof buffer))
        readOutput();
    return true;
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
    closeFd(m_in);
    closeFd(m_out);
    closeFd(m_err);
    if (m_pid > 0 && !m_exitCode) {
        ::kill(pid_t(m_pid), SIGTERM);
        (new Reaper(pid_t(m_pid), std::exchange(m_pidfd, -1)))->setParent(QCoreApplication::instance());
    }
    closeFd(m_pidfd);
    m_pid = 0;
}

} // namespace velmora
