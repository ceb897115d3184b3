#pragma once

// A private PulseAudio server for the speech device tests: a null sink as
// the speakers and a pipe source as the microphone, which the test feeds with
// speech. Started in a folder of its own; the process's PULSE_SERVER points
// Qt Multimedia at it. Nothing of the user's sound server is touched.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

namespace velmora::test {

class SoundServer {
public:
    static constexpr int micRate = 22050; // espeak-ng's own rate

    SoundServer()
    {
        const QString dir = m_dir.path();
        m_fifo = dir + QStringLiteral("/mic.fifo"); // made by the pipe source
        m_socket = dir + QStringLiteral("/native");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir);
        env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), dir);
        m_daemon.setProcessEnvironment(env);
        m_daemon.setProcessChannelMode(QProcess::MergedChannels);
        // A test that crashes or is killed on its timeout never runs the
        // destructor: the daemon must not outlive it.
        m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_daemon.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                        QStringLiteral("--disable-shm=yes"), QStringLiteral("--use-pid-file=no"), QStringLiteral("-F"),
                        QStringLiteral("/dev/null"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--load=module-native-protocol-unix socket=%1 auth-anonymous=1").arg(m_socket),
                        QStringLiteral("--load=module-null-sink sink_name=speakers"),
                        QStringLiteral("--load=module-pipe-source source_name=mic file=%1 format=s16le rate=%2 channels=1")
                            .arg(m_fifo)
                            .arg(micRate)});
        qputenv("PULSE_SERVER", ("unix:" + m_socket).toLocal8Bit());
        QElapsedTimer waited;
        waited.start();
        while (!pactl({QStringLiteral("info")}) && waited.elapsed() < 10000)
            QThread::msleep(50);
        m_ready = pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")})
            && pactl({QStringLiteral("set-default-sink"), QStringLiteral("speakers")});
    }

    ~SoundServer()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(3000);
    }

    bool ready() const { return m_ready; }
    QString log() { return QString::fromLocal8Bit(m_daemon.readAll()); }
    const QString &fifo() const { return m_fifo; }

    bool pactl(const QStringList &arguments) const
    {
        QProcess tool;
        tool.start(QStringLiteral("pactl"), QStringList{QStringLiteral("--server=unix:") + m_socket} + arguments);
        return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_fifo;
    QString m_socket;
    QProcess m_daemon;
    bool m_ready = false;
};

} // namespace velmora::test
