#pragma once

// A child process with its three standard streams on pipes, for a protocol
// spoken over them: writes go straight to the pipe (queued only when it is
// full), output is read as soon as it arrives, standard error is drained
// and only its tail kept. The child gets SIGTERM when the application dies;
// ending it (close) never waits: it is terminated, killed after a grace
// period, and reaped in the background. Main thread.

#include <QByteArray>
#include <QObject>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QSocketNotifier;

namespace velmora {

class ChildProcess : public QObject {
    Q_OBJECT
public:
    ChildProcess(QObject *parent = nullptr);
    ~ChildProcess() override;

    // Starts program; false when it cannot be started (no such file, not
    // executable), and startError() then says why.
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment);
    QString startError() const { return m_startError; }
    // Queues bytes for the child's standard input and writes what the pipe takes now.
    bool write(const QByteArray &bytes);
    // The same for two pieces, written as one.
    bool write(QByteArrayView bytes, QByteArrayView more);
    // Ends the child without waiting for it (SIGTERM now, SIGKILL after grace).
    void close();
    // What takes the output a wait on the spot reads: the waiter itself,
    // called straight from the read.
    struct OutputSink {
        void (*take)(void *context, QByteArrayView bytes);
        void *context;
    };
    // Waits until about `until` (up to 4 ms later: the wait ends at a tick
    // of a ticker) for standard output and hands what came to sink before it
    // returns (onOutput gets none of it); false when nothing came by then.
    // Blocks the calling thread meanwhile: for an answer expected at once,
    // whose wait through the event loop would cost more than the answer.
    bool waitForOutput(std::chrono::steady_clock::time_point until, OutputSink sink);

    qint64 processId() const { return m_pid; }
    bool isRunning() const { return m_pid > 0 && !m_exitCode; }
    QByteArray stderrTail() const { return m_stderrTail; }
    // The exit status once the child has ended and been reaped.
    std::optional<int> exitCode() const { return m_exitCode; }

    // Bytes of standard output as they arrive.
    std::function<void(QByteArrayView)> onOutput;
    // The child ended, with its exit status (128 + signal when a signal ended it).
    std::function<void(int)> onExit;

private:
    void readOutput();
    void readOutput(OutputSink sink);
    void readErrors();
    void flushInput();
    void reap();
    void endOfOutput();
    void openSpotWait();

    qint64 m_pid = 0;
    int m_in = -1, m_out = -1, m_err = -1, m_pidfd = -1;
    QSocketNotifier *m_outNotifier = nullptr;
    QSocketNotifier *m_errNotifier = nullptr;
    QSocketNotifier *m_inNotifier = nullptr;
    QSocketNotifier *m_exitNotifier = nullptr;
    bool m_outputOpen = false; // until the end of standard output, or close()
    // What waitForOutput() reads: the output, blocking.
    int m_outWait = -1;
    QByteArray m_pending;
    QByteArray m_stderrTail;
    std::optional<int> m_exitCode;
    QString m_startError;
};

} // namespace velmora
