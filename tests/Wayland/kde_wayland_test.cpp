// Velmora on KDE's Wayland compositor (kwin_wayland --virtual) with KDE's
// desktop portal: its four global shortcuts bound through the real portal
// and seen in KDE's global shortcut service, keys pressed through the
// compositor reaching them, dictation that lands exactly in a GTK 3 and a
// Qt 6 Wayland client (read back over the accessibility bus), the
// quick-access panel opening, and the inline trigger heard over the
// accessibility bus.
#include "SessionServices.h"
#include "WaylandSession.h"
#include "support/Browsers.h"
#include "support/TempDir.h"

#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/GlobalShortcutsPortal.h"
#include "DesktopIntegration/RemoteDesktopKeyboard.h"
#include "DesktopIntegration/SyntheticKeyboard.h"
#include "DesktopIntegration/X11Display.h"
#include "Velmora/AutoCompletion/DesktopShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::TextTarget;
using test::WaylandSession;

// Linux input codes.
constexpr int kCtrl = 29, kAlt = 56, kShift = 42, kReturn = 28, kD = 32, kSpace = 57, kA = 30, kBackSpace = 14,
              kHome = 102, kRight = 106, kC = 46;

// The clipboard's text as another program of the session reads it (wl-paste,
// through the compositor's data control: no window, no keyboard taken). The
// events go on meanwhile: the clipboard may be this process's to hand over.
QString clipboardText()
{
    QProcess paste;
    paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline"), QStringLiteral("--type"), QStringLiteral("text/plain;charset=utf-8")});
    if (!test::spinUntil([&] { return paste.state() == QProcess::NotRunning; }, 5s)) {
        paste.kill();
        paste.waitForFinished();
        return QStringLiteral("(wl-paste did not answer)");
    }
    return QString::fromUtf8(paste.readAllStandardOutput());
}

const QString kSpoken = QStringLiteral("Grüße 😀 世界 — ok\nzweite Zeile");
const QString kPastedUnchecked =
    QStringLiteral("Pasted. This application does not share its text, so Velmora could not check that it arrived.");

// Velmora may use the desktop's keyboard: where the desktop asks, the user says yes.
bool remoteKeyboardAllowed()
{
    RemoteDesktopKeyboard &keyboard = RemoteDesktopKeyboard::shared();
    WaylandSession &session = WaylandSession::shared();
    if (keyboard.isReady())
        return true;
    keyboard.requestAccess();
    test::spinUntil([&] { return keyboard.isReady() || session.portalIsAsking(); }, 20s);
    if (!keyboard.isReady() && !session.answerPortalQuestion(true))
        return false;
    return test::spinUntil([&] { return keyboard.isReady(); }, 20s);
}

// A program of the desktop started for a test, in a home of its own, with
// its processes in one group; the compositor gives its window the keyboard.
class DesktopProgram {
public:
    ~DesktopProgram()
    {
        if (m_process.state() != QProcess::NotRunning) {
            ::kill(-pid_t(m_process.processId()), SIGKILL);
            m_process.waitForFinished(5000);
        }
    }
    bool start(const QString &program, const QStringList &arguments, const QProcessEnvironment &extra = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
        m_process.start(program, arguments);
        return m_process.waitForStarted(10000);
    }
    bool owns(std::optional<qint64> process) const
    {
        return process && (*process == m_process.processId() || ::getpgid(pid_t(*process)) == pid_t(m_process.processId()));
    }
    // Its field with the keyboard focus, as the bus has it.
    std::optional<AccessibleElement> focusedField() const
    {
        const std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
        if (!focused || !owns(focused->processId()))
            return std::nullopt;
        return AccessibleElementHelper::findTextField(*focused).value_or(*focused);
    }
    QString fieldText() const
    {
        const std::optional<AccessibleElement> field = focusedField();
        return field ? field->text().value_or(QString()) : QStringLiteral("(no field on the bus)");
    }

    test::TempDir home;

private:
    QProcess m_process;
};

// Puts text into the focused editor by keys, then the caret at place (or place selected).
bool typeInto(const DesktopProgram &program, const QString &text, TextRange place)
{
    WaylandSession &session = WaylandSession::shared();
    // A window that has just shown may not have the keyboard yet: again, then.
    bool typed = false;
    for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
        typed = session.tapChord({kCtrl}, kA) && session.tapChord({}, kBackSpace) && session.typeText(text)
                && test::spinUntil([&] { return program.fieldText() == text; }, 5s);
        if (!typed)
            test::spinFor(1s);
    }
    if (!typed || !session.tapChord({kCtrl}, kHome)) {
        std::fprintf(stderr, "the field holds \"%s\"\n", qPrintable(program.fieldText()));
        return false;
    }
    for (int i = 0; i < place.location; ++i)
        session.tapChord({}, kRight);
    for (int i = 0; i < place.length; ++i)
        session.tapChord({kShift}, kRight);
    const bool placed = test::spinUntil(
        [&] {
            const std::optional<AccessibleElement> field = program.focusedField();
            return field && field->selection() == std::optional<TextRange>(place);
        },
        10s);
    if (!placed) {
        const std::optional<AccessibleElement> field = program.focusedField();
        const std::optional<TextRange> at = field ? field->selection() : std::nullopt;
        std::fprintf(stderr, "the caret is at %d (+%d)\n", at ? at->location : -1, at ? at->length : -1);
    }
    return placed;
}

class KdeDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        ASSERT_FALSE(X11Display::isX11Session());
        ASSERT_TRUE(test::enableAccessibilityBus());
        services = new test::SessionServices;
        services->start();
    }
    static void TearDownTestSuite()
    {
        delete services;
        services = nullptr;
    }

    static bool allBound()
    {
        GlobalShortcutsPortal &portal = GlobalShortcutsPortal::shared();
        if (portal.state() != GlobalShortcutsPortal::State::bound)
            return false;
        for (DesktopShortcuts::Action action : DesktopShortcuts::all())
            if (!portal.bound(DesktopShortcuts::id(action)))
                return false;
        return true;
    }

    static test::SessionServices *services;
};

test::SessionServices *KdeDesktop::services = nullptr;

TEST_F(KdeDesktop, ThePortalBindsVelmorasFourShortcutsAndKdeListsThem)
{
    ASSERT_TRUE(GlobalShortcutsPortal::shared().isAvailable());
    ASSERT_TRUE(test::spinUntil([] { return allBound(); }, 20s));
    const QMap<QString, QString> expected{{QStringLiteral("dictation"), QStringLiteral("Ctrl+Alt+D")},
                                          {QStringLiteral("quick-access"), QStringLiteral("Ctrl+Alt+Space")},
                                          {QStringLiteral("result-window"), QStringLiteral("Ctrl+Alt+K")},
                                          {QStringLiteral("suggestions"), QStringLiteral("Ctrl+Alt+G")}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(GlobalShortcutsPortal::shared().bound(it.key())->trigger, it.value()) << it.key().toStdString();

    // KDE's own register of global shortcuts has them, under Velmora's id.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage components = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
        QStringLiteral("allComponents")));
    QString component;
    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(components.arguments().value(0)))
        if (path.path().startsWith(QLatin1String("/component/app_velmora_Velmora")))
            component = path.path();
    ASSERT_FALSE(component.isEmpty());
    const QDBusMessage names = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.kde.kglobalaccel"), component,
                                                                      QStringLiteral("org.kde.kglobalaccel.Component"),
                                                                      QStringLiteral("shortcutNames")));
    QStringList listed = names.arguments().value(0).toStringList();
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("dictation"), QStringLiteral("quick-access"),
                                   QStringLiteral("result-window"), QStringLiteral("suggestions")}));
}

TEST_F(KdeDesktop, TheDictationKeyWritesTheTextIntoGtkAndQtWaylandClients)
{
    ASSERT_TRUE(test::spinUntil([] { return allBound(); }, 20s));
    WaylandSession &session = WaylandSession::shared();
    for (TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Gtk, TextTarget::Toolkit::Qt}) {
        const std::unique_ptr<TextTarget> started = test::SessionServices::focusedTarget(toolkit);
        ASSERT_TRUE(started);
        TextTarget &target = *started;

        // A tap starts the dictation (the portal reports the release too:
        // tapped, it goes on until the next press).
        const std::size_t before = services->microphones.size();
        ASSERT_TRUE(session.tapChord({kCtrl, kAlt}, kD));
        ASSERT_TRUE(services->speakOnceRecording(before)) << target.name();
        ASSERT_TRUE(test::spinUntil([] { return services->dictation->isToggleRecording(); }));
        ASSERT_TRUE(session.tapChord({kCtrl, kAlt}, kD));

        const QString expected = QStringLiteral("x") + test::SessionServices::transcript();
        ASSERT_TRUE(target.waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; }, 15s))
            << target.name() << ": " << target.text(QStringLiteral("multi")).toStdString();
        // Read back over the accessibility bus once the dictation's window went
        // and the field has the focus again.
        ASSERT_TRUE(test::spinUntil([] { return !services->dictation->isRecording(); }));
        EXPECT_TRUE(test::spinUntil([&] {
            const std::optional<FocusedText> read = AccessibleElementHelper::focusedText();
            return read && read->text == expected;
        })) << target.name();
    }
}

TEST_F(KdeDesktop, TheQuickAccessKeyOpensThePanel)
{
    ASSERT_TRUE(test::spinUntil([] { return allBound(); }, 20s));
    ASSERT_TRUE(WaylandSession::shared().tapChord({kCtrl, kAlt}, kSpace));
    ASSERT_TRUE(test::spinUntil([] { return services->quickAccessShown(); }, 10s));
    services->quickAccessWindow->hide();
}

TEST_F(KdeDesktop, SlashChatAndShiftReturnStreamTheAnswerIntoGtkAndQtWaylandClients)
{
    ASSERT_TRUE(services->completion->isEnabled());
    WaylandSession &session = WaylandSession::shared();
    for (TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Gtk, TextTarget::Toolkit::Qt}) {
        services->completionPeer.replyWith({test::delta("2+2 "), test::delta("is "), test::delta("4."),
                                            test::delta(nullptr, "stop"), "[DONE]"},
                                           20);
        TextTarget target(toolkit);
        ASSERT_TRUE(target.start()) << target.name();
        ASSERT_TRUE(target.focus(QStringLiteral("multi"))) << target.name();
        ASSERT_TRUE(session.typeText(QStringLiteral("/chat what is 2")));
        ASSERT_TRUE(target.waitForText(QStringLiteral("multi"),
                                       [](const QString &now) { return now == QStringLiteral("/chat what is 2"); }))
            << target.text(QStringLiteral("multi")).toStdString();
        ASSERT_TRUE(session.tapChord({kShift}, kReturn));
        ASSERT_TRUE(target.waitForText(QStringLiteral("multi"), [](const QString &now) {
            return now == QStringLiteral("/chat what is 2\n2+2 is 4.");
        }, 15s)) << target.name() << ": " << target.text(QStringLiteral("multi")).toStdString();
        ASSERT_TRUE(test::spinUntil([] { return services->completion->runningCount() == 0; }));
    }
}

// KDE's question whether Velmora may use the keyboard, asked through the real
// portal (its session and device choice taken) in the session's frame of its
// dialogs: the user says no, the keyboard stays off and a kept permission is
// forgotten.
TEST_F(KdeDesktop, TheDesktopIsAskedForItsKeyboardAndANoLeavesItOff)
{
    RemoteDesktopKeyboard &keyboard = RemoteDesktopKeyboard::shared();
    QString kept = QStringLiteral("an old permission");
    keyboard.setRestoreTokenStore([&] { return kept; }, [&](const QString &token) { kept = token; });
    ASSERT_TRUE(keyboard.isAvailable());
    keyboard.requestAccess();
    ASSERT_TRUE(WaylandSession::shared().answerPortalQuestion(false));
    ASSERT_TRUE(test::spinUntil([&] { return keyboard.state() != RemoteDesktopKeyboard::State::starting; }, 20s));
    EXPECT_EQ(keyboard.state(), RemoteDesktopKeyboard::State::refused);
    EXPECT_EQ(SyntheticKeyboard::shared(), nullptr);
    EXPECT_TRUE(kept.isEmpty());
    keyboard.setRestoreTokenStore({}, {});
}

// Dictation into real applications on Wayland, with accents, an emoji, CJK
// and a line break, once the user let Velmora use the desktop's keyboard:
// Kate (Qt 5, Text without EditableText) and Firefox on Wayland (an insert
// over the bus is answered and ignored) read back after a paste through the
// portal's keyboard, whose text went onto the clipboard while the dictation
// window had the keyboard and which the window gave back to the field; and a
// terminal that is not on the bus (xfce4-terminal with its bridge off),
// pasted into with a terminal's own paste key (keys cannot type the emoji)
// and said so.
TEST_F(KdeDesktop, DictationLandsOnceInKateFirefoxAndATerminalOffTheBus)
{
    ASSERT_TRUE(test::spinUntil([] { return allBound(); }, 20s));
    ASSERT_TRUE(remoteKeyboardAllowed());
    WaylandSession &session = WaylandSession::shared();
    services->spoken = kSpoken;
    // A dictation, tapped on and off. The compositor decides whether the
    // dictation's window gets the keyboard as it shows (only then can the
    // clipboard change, for a paste): where it kept the keyboard in the field,
    // the text is held and said ("could not be written") and nothing went in,
    // and the test dictates again.
    const auto dictate = [&] {
        std::shared_ptr<VoiceInputState> state;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::size_t before = services->microphones.size();
            EXPECT_TRUE(session.tapChord({kCtrl, kAlt}, kD));
            EXPECT_TRUE(services->speakOnceRecording(before));
            EXPECT_TRUE(test::spinUntil([] { return services->dictation->isToggleRecording(); }));
            EXPECT_TRUE(session.tapChord({kCtrl, kAlt}, kD));
            EXPECT_TRUE(test::spinUntil([] { return !services->dictation->isRecording(); }, 30s));
            state = services->dictation->currentState();
            if (!state || state->heldReason() != QStringLiteral("notLanded"))
                break;
            EXPECT_TRUE(state->heldMessage().startsWith(QStringLiteral("The text could not be written into the field.")));
            state->cancel();
            test::spinFor(1s);
        }
        return state;
    };
    const QString base = QStringLiteral("Note old end");

    {
        // A VTE terminal (GTK 3 on Wayland) whose bridge to the bus is off.
        DesktopProgram terminal;
        const QString received = terminal.home.filePath(QStringLiteral("received"));
        QProcessEnvironment offTheBus;
        offTheBus.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
        offTheBus.insert(QStringLiteral("GTK_A11Y"), QStringLiteral("none"));
        ASSERT_TRUE(terminal.start(QStringLiteral("/usr/bin/xfce4-terminal"),
                                   {QStringLiteral("--disable-server"), QStringLiteral("-x"), QStringLiteral("/usr/bin/python3"),
                                    QStringLiteral(VELMORA_SOURCE_DIR "/tests/DesktopIntegration/targets/terminal_recorder.py"),
                                    received},
                                   offTheBus));
        ASSERT_TRUE(test::spinUntil([&] { return QFile::exists(received); }, 30s));
        // No field of an application on the bus has the keyboard: the terminal
        // has it, and has had it for a while (the compositor keeps the keyboard
        // from a window that shows just after another one took it).
        ASSERT_TRUE(test::spinUntil([] { return !AccessibleElementHelper::focusedElement(); }, 10s));
        test::spinFor(2s);
        const std::shared_ptr<VoiceInputState> state = dictate();
        QFile log(received);
        const auto bytes = [&] {
            log.open(QIODevice::ReadOnly);
            const QString text = QString::fromUtf8(log.readAll());
            log.close();
            return text;
        };
        // A terminal's line break would run a command: none.
        const QString flat = QString(kSpoken).replace(u'\n', u' ');
        EXPECT_TRUE(test::spinUntil([&] { return bytes() == flat; }, 15s)) << bytes().toUtf8().toHex(' ').toStdString();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->heldMessage(), kPastedUnchecked);
        state->cancel();
        ASSERT_TRUE(test::spinUntil([] { return !services->dictation->isRecording(); }));
    }
    {
        DesktopProgram kate;
        const QString document = kate.home.filePath(QStringLiteral("notes.txt"));
        QFile file(document);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(kate.start(QStringLiteral("/usr/bin/kate"), {QStringLiteral("-n"), document}));
        ASSERT_TRUE(test::spinUntil([&] { return kate.focusedField().has_value(); }, 60s));
        test::spinFor(2s);
        for (const TextRange place : {TextRange{4, 0}, TextRange{5, 3}}) {
            SCOPED_TRACE(place.length ? "Kate, over a selection" : "Kate, at the caret");
            ASSERT_TRUE(typeInto(kate, base, place));
            // Over a selection, the user copied it first: the paste that
            // writes the text leaves the clipboard as the user had it.
            const QString copied = base.mid(place.location, place.length);
            if (place.length) {
                ASSERT_TRUE(session.tapChord({kCtrl}, kC));
                ASSERT_TRUE(test::spinUntil([&] { return clipboardText() == copied; }, 10s)) << clipboardText().toStdString();
            }
            const std::shared_ptr<VoiceInputState> state = dictate();
            const QString expected = QString(base).replace(place.location, place.length, kSpoken);
            EXPECT_TRUE(test::spinUntil([&] { return kate.fieldText() == expected; }, 15s)) << kate.fieldText().toStdString();
            test::spinFor(500ms);
            EXPECT_EQ(kate.fieldText(), expected);
            ASSERT_TRUE(state);
            EXPECT_EQ(state->heldMessage(), QString());
            if (place.length) {
                EXPECT_TRUE(test::spinUntil([&] { return clipboardText() == copied; }, 10s))
                    << "the clipboard holds " << clipboardText().toStdString();
            }
        }
    }

    {
        test::FieldPage page;
        test::Browser firefox(test::Browser::Kind::FirefoxOnWayland);
        ASSERT_TRUE(firefox.start(page)) << firefox.log().toStdString();
        test::spinFor(2s);
        ASSERT_TRUE(page.setField("textarea", base, 4, 4));
        ASSERT_TRUE(test::spinUntil([&] {
            const std::optional<AccessibleElement> focused = AccessibleElementHelper::focusedElement();
            return focused && focused->text() == std::optional<QString>(base);
        }, 20s));
        const std::shared_ptr<VoiceInputState> state = dictate();
        EXPECT_TRUE(page.holdsOnce("textarea", QString(base).insert(4, kSpoken))) << page.value("textarea").toStdString();
        ASSERT_TRUE(state);
        EXPECT_EQ(state->heldMessage(), QString());
    }

    services->spoken = test::SessionServices::transcript();
}

} // namespace
} // namespace velmora
