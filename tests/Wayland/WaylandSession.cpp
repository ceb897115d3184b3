/*
 * Brings up a private Wayland desktop out of child processes and presses keys in it. start() makes
 * a temporary runtime folder, sets the environment that the children and the test program share,
 * then starts the bus, the compositor and the portals in that order, waiting for each before going
 * on to what needs it. The children are kept in one list, which stop() walks backwards. Typing
 * goes from typeText() through tapChord() to pressKeys(), which talks line by line to a helper
 * process. Questions of the KDE portal are followed by counting marker lines in its log, and
 * answered with the same key presses.
 */
#include "WaylandSession.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>


namespace velmora::test {

namespace {

using namespace std::chrono_literals;

// Used both as the name the compositor is told to listen on and as WAYLAND_DISPLAY; the two must
// agree, or no client finds the compositor.
const char kSocket[] = "velmora-wayland";

// A child process, forked (the session starts before the
// program's QApplication, so without QProcess), its output in a log file.
struct Child {
    pid_t pid = 0;
    QString name;
};
// In the order they were started, which stop() relies on to end them newest first.
std::vector<Child> g_children;

// Forks and runs argv, looked up in PATH, and returns its pid, or 0 when the fork fails. A program
// that cannot be run still gives a pid: its child exits with 127, so callers need a sign of life
// of their own. The parent-death signal follows the thread that forked, so call this from a thread
// that lives as long as the session.
pid_t spawn(const QStringList &argv, const QString &log, int stdinFd = -1, int stdoutFd = -1)
{
    // All strings are built before the fork; the child then makes only plain system calls until it
    // becomes the other program.
    std::vector<QByteArray> args;
    for (const QString &arg : argv)
        args.push_back(arg.toLocal8Bit());
    // Points into the buffers of args, so args must stay unchanged until execvp.
    std::vector<char *> raw;
    for (QByteArray &arg : args)
        raw.push_back(arg.data());
    // execvp finds the end of the arguments by this null pointer.
    raw.push_back(nullptr);
    const QByteArray logPath = log.toLocal8Bit();
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid < 0 ? 0 : pid;
    // The child ends with the test program, even when that one crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before the prctl call sends no signal any more; a changed parent pid
    // shows that case.
    if (::getppid() != parent)
        ::_exit(127);
    // Without a descriptor of the caller's, the child reads end of file at once instead of taking
    // the terminal's input.
    const int in = stdinFd >= 0 ? stdinFd : ::open("/dev/null", O_RDONLY);
    // Appending keeps standard output and standard error, which share this file, from overwriting
    // each other.
    const int out = ::open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ::dup2(in, 0);
    ::dup2(stdoutFd >= 0 ? stdoutFd : out, 1);
    ::dup2(out, 2);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
}

// Runs a command to its end and returns what it printed.
QByteArray capture(const QStringList &argv)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    // Only standard output goes into the pipe; error messages are dropped. The parent's write end
    // has to be closed before the loop below, or read would never report the end.
    const pid_t pid = spawn(argv, QStringLiteral("/dev/null"), -1, fds[1]);
    ::close(fds[1]);
    QByteArray out;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fds[0]);
    // Reaps the child, which would otherwise stay as a zombie; these short commands are not in
    // g_children.
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    return out;
}

// Polls every 20 ms. The condition is tested before the clock, so it is tried at least once, and a
// slow condition can run past the timeout.
bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

void setEnv(const char *name, const QString &value)
{
    ::setenv(name, value.toLocal8Bit().constData(), 1);
}

// Linux input codes of a US layout.
const QHash<QChar, int> &keyCodes()
{
    // Codes run along each row of the keyboard: q is 16, w is 17, p is 25.
    static const QHash<QChar, int> codes = [] {
        QHash<QChar, int> map;
        const char *letters = "qwertyuiop";
        for (int i = 0; letters[i]; ++i)
            map.insert(QChar::fromLatin1(letters[i]), 16 + i);
        const char *middle = "asdfghjkl";
        for (int i = 0; middle[i]; ++i)
            map.insert(QChar::fromLatin1(middle[i]), 30 + i);
        const char *bottom = "zxcvbnm";
        for (int i = 0; bottom[i]; ++i)
            map.insert(QChar::fromLatin1(bottom[i]), 44 + i);
        // The digit row starts at 2 for '1' and ends at 10 for '9'; '0' comes after it with 11,
        // not before.
        for (int i = 1; i <= 9; ++i)
            map.insert(QChar(u'0' + i), 1 + i);
        map.insert(u'0', 11);
        map.insert(u' ', 57);
        map.insert(u'/', 53);
        map.insert(u'.', 52);
        map.insert(u',', 51);
        return map;
    }();
    return codes;
}

} // namespace

// One session for the process, as the environment and g_children are shared by all of it anyway.
// Ending it is left to an explicit stop().
WaylandSession &WaylandSession::shared()
{
    static WaylandSession session;
    return session;
}

// Starts a lasting child whose output goes to name.log in the runtime folder; questionsAsked()
// depends on the name "portal-kde" for that. Entries of extraEnvironment have the form KEY=value
// and reach this child only. Name each key once, since old values are put back in the order they
// were saved.
bool WaylandSession::startProcess(const QString &name, const QString &program, const QStringList &arguments,
                                  const QStringList &extraEnvironment)
{
    // The child inherits the environment at the fork, so the variables are changed here in the
    // parent and restored right after.
    std::vector<std::pair<QByteArray, QByteArray>> saved;
    for (const QString &entry : extraEnvironment) {
        const QByteArray key = entry.section(u'=', 0, 0).toLocal8Bit();
        saved.push_back({key, qgetenv(key.constData())});
        // Takes everything after the first '=', so a value may itself contain '='.
        qputenv(key.constData(), entry.section(u'=', 1).toLocal8Bit());
    }
    const pid_t pid = spawn(QStringList{program} + arguments, QDir(m_runtime).filePath(name + QStringLiteral(".log")));
    for (const auto &[key, value] : saved) {
        // A null value means the variable was not set before; an empty one was set and is put back
        // as empty.
        if (value.isNull())
            qunsetenv(key.constData());
        else
            qputenv(key.constData(), value);
    }
    if (pid <= 0) {
        std::fprintf(stderr, "wayland session: cannot start %s\n", qPrintable(program));
        return false;
    }
    g_children.push_back({pid, name});
    return true;
}

// Asks the bus through dbus-send, as no QApplication exists yet while start() runs. Each try is a
// process of its own that finds the bus by DBUS_SESSION_BUS_ADDRESS, so that must be set first.
bool WaylandSession::waitForBusName(const QString &name, int timeoutMs)
{
    return waitFor(
        [&] {
            return capture({QStringLiteral("dbus-send"), QStringLiteral("--session"), QStringLiteral("--print-reply"),
                            QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                            QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("string:") + name})
                .contains("boolean true");
        },
        std::chrono::milliseconds(timeoutMs));
}

bool WaylandSession::enterApplicationScope()
{
    // The unified hierarchy, alone or beside the legacy ones.
    const QString root = QFile::exists(QStringLiteral("/sys/fs/cgroup/cgroup.controllers"))
                             ? QStringLiteral("/sys/fs/cgroup")
                             : QStringLiteral("/sys/fs/cgroup/unified");
    const QString uid = QString::number(::getuid());
    const QString scope = QStringLiteral("%1/user.slice/user-%2.slice/user@%2.service/app.slice/app-app.velmora.Velmora-tests.scope")
                              .arg(root, uid);
    QDir().mkpath(scope);
    QFile procs(scope + QStringLiteral("/cgroup.procs"));
    // Writing a pid into cgroup.procs moves that process into the group. Children already running
    // stay where they were; those started later are born in the scope.
    if (!procs.open(QIODevice::WriteOnly) || procs.write(QByteArray::number(::getpid())) <= 0) {
        std::fprintf(stderr, "wayland session: cannot enter %s\n", qPrintable(scope));
        return false;
    }
    return true;
}

// Must run before the QApplication exists, which reads the variables set here. On failure, what
// was already started keeps running and the folder stays, so the caller has to call stop() in that
// case too.
bool WaylandSession::start(Desktop desktop)
{
    m_desktop = desktop;
    char pattern[] = "/tmp/velmora-wayland-XXXXXX";
    if (!::mkdtemp(pattern))
        return false;
    // mkdtemp has replaced the X's in pattern with the real name. Kept at once, so that stop() can
    // remove the folder even if a later step fails.
    m_runtime = QString::fromLocal8Bit(pattern);
    const QDir runtime(m_runtime);

    // The services the bus may start: the accessibility bus and the portal's
    // permission store; the portals themselves are started here (not the
    // document portal, which mounts a file system).
    const QString services = runtime.filePath(QStringLiteral("services"));
    QDir().mkpath(services);
    for (const char *service : {"org.a11y.Bus", "org.freedesktop.impl.portal.PermissionStore"}) {
        const QString file = QStringLiteral("/usr/share/dbus-1/services/%1.service").arg(QLatin1String(service));
        if (QFile::exists(file))
            QFile::link(file, QDir(services).filePath(QFileInfo(file).fileName()));
    }
    // A bus configuration of the session's own: its socket lies in the runtime folder, and it can
    // start only the services linked above, not the ones installed on the machine.
    QFile config(runtime.filePath(QStringLiteral("session.conf")));
    config.open(QIODevice::WriteOnly);
    config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig>\n"
                 "<type>session</type><keep_umask/><listen>unix:dir=" + m_runtime.toLocal8Bit()
                 + "</listen><auth>EXTERNAL</auth><servicedir>" + services.toLocal8Bit()
                 + "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    // Closing writes the buffered text out before the daemon reads the file.
    config.close();

    ::chmod(pattern, 0700);
    // Set before the first child is forked, so that the bus, and the services it starts, see the
    // same desktop as the tests.
    setEnv("XDG_RUNTIME_DIR", m_runtime);
    setEnv("XDG_SESSION_TYPE", QStringLiteral("wayland"));
    setEnv("XDG_CURRENT_DESKTOP", desktop == Desktop::kde ? QStringLiteral("KDE") : QStringLiteral("GNOME"));
    setEnv("WAYLAND_DISPLAY", QString::fromLatin1(kSocket));
    setEnv("QT_QPA_PLATFORM", QStringLiteral("wayland"));
    setEnv("GSETTINGS_BACKEND", QStringLiteral("memory"));
    setEnv("NO_AT_BRIDGE", QStringLiteral("0"));
    setEnv("GTK_A11Y", QStringLiteral("atspi"));
    setEnv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QStringLiteral("1"));
    ::unsetenv("DISPLAY");
    ::unsetenv("SESSION_MANAGER");

    // The bus, its address read from its first line.
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    // Started with spawn() rather than startProcess(), because its standard output is needed here
    // for the address.
    const pid_t bus = spawn({QStringLiteral("dbus-daemon"), QStringLiteral("--config-file=") + config.fileName(),
                             QStringLiteral("--nofork"), QStringLiteral("--print-address=1")},
                            runtime.filePath(QStringLiteral("dbus.log")), -1, fds[1]);
    ::close(fds[1]);
    QByteArray address;
    char c;
    // Stops at the newline rather than at the end of the stream, since the daemon keeps running. A
    // daemon that fails closes the pipe, and the address stays empty.
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        address.append(c);
    ::close(fds[0]);
    if (bus <= 0 || address.isEmpty()) {
        std::fprintf(stderr, "wayland session: no D-Bus session\n");
        return false;
    }
    g_children.push_back({bus, QStringLiteral("dbus")});
    m_busAddress = QString::fromLocal8Bit(address);
    // Every later child, and each dbus-send, finds the private bus through this.
    setEnv("DBUS_SESSION_BUS_ADDRESS", m_busAddress);

    const QString socket = runtime.filePath(QString::fromLatin1(kSocket));
    // A copy of the compositor loses the file capability the container refuses.
    const QString kwin = runtime.filePath(QStringLiteral("kwin_wayland"));
    // With an error code passed in, copy_file reports failure here instead of throwing.
    std::error_code error;
    std::filesystem::copy_file("/usr/bin/kwin_wayland", kwin.toStdString(), error);
    if (error) {
        std::fprintf(stderr, "wayland session: cannot copy kwin_wayland: %s\n", error.message().c_str());
        return false;
    }
    // Fake input (our key presses) is offered only to clients the desktop
    // names; the tests' session lets every client have it.
    if (!startProcess(QStringLiteral("kwin"), kwin,
                      {QStringLiteral("--virtual"), QStringLiteral("--socket"), QString::fromLatin1(kSocket),
                       QStringLiteral("--width"), QStringLiteral("1280"), QStringLiteral("--height"), QStringLiteral("800")},
                      {QStringLiteral("KWIN_WAYLAND_NO_PERMISSION_CHECKS=1")}))
        return false;
    // The socket file appearing is the sign that clients can connect. A compositor that exits
    // early is noticed only when the 20 seconds are over.
    if (!waitFor([&] { return QFile::exists(socket); }, 20s)) {
        std::fprintf(stderr, "wayland session: the compositor did not start (see %s)\n", qPrintable(m_runtime));
        return false;
    }

    // The backend is up on the bus before the portal that uses it starts.
    if (desktop == Desktop::kde) {
        // Its dialogs in a frame of the tests' own (Plasma's needs all of Plasma).
        if (!startProcess(QStringLiteral("portal-kde"), QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde"), {},
                          {QStringLiteral("QML2_IMPORT_PATH=" VELMORA_SOURCE_DIR "/tests/Wayland/portal-dialogs")})
            || !waitForBusName(QStringLiteral("org.freedesktop.impl.portal.desktop.kde"), 20000)) {
            std::fprintf(stderr, "wayland session: no KDE portal backend\n");
            return false;
        }
    }
    // GNOME 43's portal backends offer no global shortcuts: without KDE's
    // the portal has none.
    const QString portals = runtime.filePath(QStringLiteral("portals"));
    // Stays empty for gnome, so the portal finds no backend there.
    QDir().mkpath(portals);
    if (desktop == Desktop::kde)
        QFile::link(QStringLiteral("/usr/share/xdg-desktop-portal/portals/kde.portal"),
                    QDir(portals).filePath(QStringLiteral("kde.portal")));
    // Has to be set before the portal starts, which looks here for its backends' descriptions.
    setEnv("XDG_DESKTOP_PORTAL_DIR", portals);
    if (!startProcess(QStringLiteral("portal"), QStringLiteral("/usr/libexec/xdg-desktop-portal"), {})
        || !waitForBusName(QStringLiteral("org.freedesktop.portal.Desktop"), 20000)) {
        std::fprintf(stderr, "wayland session: no desktop portal\n");
        return false;
    }
    // The accessibility bus, switched on before any client starts.
    capture({QStringLiteral("dbus-send"), QStringLiteral("--session"), QStringLiteral("--print-reply"),
             QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
             QStringLiteral("org.freedesktop.DBus.Properties.Set"), QStringLiteral("string:org.a11y.Status"),
             QStringLiteral("string:IsEnabled"), QStringLiteral("variant:boolean:true")});
    // Last, so that only the test program enters the scope, not the desktop's own processes.
    return enterApplicationScope();
}

// Works on whatever start() got done, so it also cleans up after a failed start. All children are
// signalled first and then waited for, so they shut down side by side.
void WaylandSession::stop()
{
    // The key helper goes while the compositor is still there; closing its input asks it to end.
    if (m_keys) {
        m_keys->closeWriteChannel();
        m_keys->waitForFinished(2000);
        m_keys.reset();
    }
    // The newest first: the portals before the compositor before the bus.
    for (auto it = g_children.rbegin(); it != g_children.rend(); ++it)
        ::kill(it->pid, SIGTERM);
    for (auto it = g_children.rbegin(); it != g_children.rend(); ++it) {
        // With WNOHANG, waitpid gives 0 while the child runs and its pid once it has ended, which
        // also reaps it.
        const bool ended = waitFor([&] { return ::waitpid(it->pid, nullptr, WNOHANG) == it->pid; }, 3s);
        if (!ended) {
            ::kill(it->pid, SIGKILL);
            ::waitpid(it->pid, nullptr, 0);
        }
    }
    // Reaped pids can be reused by the system, so they must not be signalled again.
    g_children.clear();
    // Setting the variable to any non-empty value keeps the folder, with the logs of all children,
    // for a look after a failure.
    if (!m_runtime.isEmpty() && qEnvironmentVariableIsEmpty("VELMORA_KEEP_WAYLAND_SESSION"))
        QDir(m_runtime).removeRecursively();
}

bool WaylandSession::pressKeys(const QStringList &keys)
{
    // The helper starts with the first key and serves all later ones; it prints a line beginning
    // with "ready" once it can take keys.
    if (!m_keys) {
        m_keys = std::make_unique<QProcess>();
        m_keys->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keys->start(QStringLiteral(VELMORA_WAYLAND_KEYS), {});
        if (!m_keys->waitForReadyRead(10000) || !m_keys->readLine().startsWith("ready"))
            return false;
    }
    for (const QString &key : keys) {
        // "+29" becomes the line "down 29", "-29" becomes "up 29".
        m_keys->write((key.startsWith(u'+') ? QByteArray("down ") : QByteArray("up ")) + key.mid(1).toLatin1() + '\n');
        // A read may bring only part of a line, so this goes on until a whole one is there.
        while (!m_keys->canReadLine())
            if (!m_keys->waitForReadyRead(5000))
                return false;
        // One reply is taken for each key before the next is sent, which keeps keys and replies in
        // step.
        m_keys->readLine();
    }
    return true;
}

// Counts over the whole log, so the number only grows during a session; without a log, as under
// gnome, it is 0.
int WaylandSession::questionsAsked() const
{
    // The tests' frame of the portal's dialogs says in the portal's log when
    // it shows (and the compositor gives it the keyboard).
    QFile log(QDir(m_runtime).filePath(QStringLiteral("portal-kde.log")));
    return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("velmora-tests: the portal asks")) : 0;
}

bool WaylandSession::portalIsAsking() const
{
    // With two questions shown and one dealt with, 2 > 1: the second is open.
    return questionsAsked() > m_questionsAnswered;
}

// Waits up to 20 seconds for a question beyond those already dealt with, then presses Return or
// Escape up to ten times until the log shows an answer. It runs the event loop while waiting, so
// it needs the QApplication, and handlers may run during the call.
bool WaylandSession::answerPortalQuestion(bool allow)
{
    const auto shown = [this] { return questionsAsked(); };
    const int before = m_questionsAnswered;
    // The program's own requests to the portal go on meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (shown() <= before) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(10ms);
    }
    // Counted as dealt with from here on, even if the key presses below fail.
    m_questionsAnswered = shown();
    const auto answered = [this] {
        QFile log(QDir(m_runtime).filePath(QStringLiteral("portal-kde.log")));
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("velmora-tests: the portal was answered")) : 0;
    };
    // Taken before the first key press, so that only a new answer counts.
    const int answeredBefore = answered();
    // Return answers yes, Escape no, once the dialog has the keyboard (the
    // compositor gives it a moment after it shows): pressed until it takes it.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // At least 50 times 10 ms, half a second, for the dialog to get the keyboard or for the
        // last key press to show up in the log.
        for (int i = 0; i < 50; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            std::this_thread::sleep_for(10ms);
        }
        // Checked before each press, so that no further key goes to another window once the dialog
        // is answered.
        if (answered() > answeredBefore)
            return true;
        if (!tapChord({}, allow ? 28 : 1))
            return false;
    }
    return answered() > answeredBefore;
}

// For {29, 56} and 32 the keys are +29 +56 +32 -32 -56 -29: the modifiers are released in reverse,
// around the key.
bool WaylandSession::tapChord(const QList<int> &modifiers, int key)
{
    QStringList keys;
    for (int modifier : modifiers)
        keys << u'+' + QString::number(modifier);
    keys << u'+' + QString::number(key) << u'-' + QString::number(key);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        keys << u'-' + QString::number(*it);
    return pressKeys(keys);
}

// Stops with false at the first character without a key code; those before it have been typed by
// then.
bool WaylandSession::typeText(const QString &text)
{
    for (const QChar c : text) {
        const QChar lower = c.toLower();
        if (!keyCodes().contains(lower))
            return false;
        // The table holds lower-case letters only, so 'A' is typed as code 30 with left Shift, 42,
        // held.
        if (!(c.isUpper() ? tapChord({42}, keyCodes().value(lower)) : tapChord({}, keyCodes().value(lower))))
            return false;
    }
    return true;
}

} // namespace velmora::test
