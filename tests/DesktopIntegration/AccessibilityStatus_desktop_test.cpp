// Whether the accessibility bus is on, asked of the session's accessibility
// bus launcher on a session bus of the test's own (the launcher is the real
// one; stopping it for a while stalls no other test).
#include "support/AtSpi.h"
#include "support/TempDir.h"

#include "DesktopIntegration/AccessibilityBus.h"
#include "DesktopIntegration/AccessibilityHelper.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace velmora {
namespace {

// A session bus that starts only the accessibility bus launcher; the test's
// own session bus from here on.
class PrivateSession {
public:
    bool start()
    {
        const QString services = m_folder.filePath(QStringLiteral("services"));
        if (!QDir().mkpath(services)
            || !QFile::copy(QStringLiteral("/usr/share/dbus-1/services/org.a11y.Bus.service"),
                            services + QStringLiteral("/org.a11y.Bus.service")))
            return false;
        QFile config(m_folder.filePath(QStringLiteral("session.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><type>session</type><listen>unix:tmpdir=%1</listen><auth>EXTERNAL</auth>"
                                    "<servicedir>%2</servicedir>"
                                    "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                                    "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n")
                         .arg(m_folder.path(), services)
                         .toUtf8());
        config.close();
        m_bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                    QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForStarted() || !m_bus.waitForReadyRead(10000))
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        qunsetenv("AT_SPI_BUS_ADDRESS");
        // The program's session connection is made on first use: this one.
        return QDBusConnection::sessionBus().isConnected()
               && QDBusConnection::sessionBus().interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus")).isValid()
               && test::AtSpi::enable();
    }
    ~PrivateSession()
    {
        m_bus.terminate();
        m_bus.waitForFinished(5000);
    }

    // The launcher answers nothing for span (its process stopped), as a
    // session on a loaded machine answers late.
    void stallLauncher(std::chrono::milliseconds span)
    {
        // The last stall's end first: its thread resumes the launcher as it
        // ends, which would cut this stall short.
        if (m_resume.joinable())
            m_resume.join();
        const QDBusReply<uint> pid =
            QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.a11y.Bus"));
        ASSERT_TRUE(pid.isValid());
        m_launcher = pid.value();
        ASSERT_EQ(::kill(pid_t(pid.value()), SIGSTOP), 0);
        m_resume = std::jthread([pid = pid_t(pid.value()), span] {
            std::this_thread::sleep_for(span);
            ::kill(pid, SIGCONT);
        });
    }
    // The launcher's process as the last stall began, and whether the bus
    // still has it: a launcher that went away mid-stall is a different
    // failure from a late answer read as off.
    QString launcherState() const
    {
        const QDBusReply<uint> now =
            QDBusConnection::sessionBus().interface()->servicePid(QStringLiteral("org.a11y.Bus"));
        return QStringLiteral("launcher %1, now %2")
            .arg(m_launcher)
            .arg(now.isValid() ? QString::number(now.value()) : now.error().name());
    }

private:
    test::TempDir m_folder;
    QProcess m_bus;
    std::jthread m_resume;
    uint m_launcher = 0;
};

bool setStatus(bool on)
{
    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Set"));
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(on));
    return QDBusConnection::sessionBus().call(set).type() == QDBusMessage::ReplyMessage;
}

// An answer later than the call's limit is the answer, not "off": the
// accessibility settings are not offered for a bus that is on.
TEST(AccessibilityStatus, ALateAnswerIsTheAnswer)
{
    PrivateSession session;
    ASSERT_TRUE(session.start());
    int offered = 0;
    AccessibilityHelper::setSettingsOpener([&] { ++offered; });
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        ASSERT_TRUE(setStatus(on));
        // Several calls' limits long, well within a patient call's.
        session.stallLauncher(std::chrono::milliseconds(AccessibilityBus::defaultTimeoutMs * 3));
        QElapsedTimer read;
        read.start();
        EXPECT_EQ(AccessibilityHelper::isTrusted(), on)
            << "read in " << read.elapsed() << " ms; " << session.launcherState().toStdString();
    }
    ASSERT_TRUE(setStatus(true));
    session.stallLauncher(std::chrono::milliseconds(AccessibilityBus::defaultTimeoutMs * 3));
    EXPECT_TRUE(AccessibilityHelper::requestPermission());
    EXPECT_EQ(offered, 0);
    AccessibilityHelper::setSettingsOpener({});
}

} // namespace
} // namespace velmora
