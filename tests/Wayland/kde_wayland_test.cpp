// Velmora on KDE's Wayland compositor (kwin_wayland --virtual) with KDE's
// desktop portal: its four global shortcuts bound through the real portal
// and seen in KDE's global shortcut service, keys pressed through the
// compositor reaching them, dictation that lands exactly in a GTK 3 and a
// Qt 6 Wayland client (read back over the accessibility bus), the
// quick-access panel opening, and the inline trigger heard over the
// accessibility bus.
#include "SessionServices.h"
#include "WaylandSession.h"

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
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::TextTarget;
using test::WaylandSession;

// Linux input codes.
constexpr int kCtrl = 29, kAlt = 56, kShift = 42, kReturn = 28, kD = 32, kSpace = 57;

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

// KDE's question whether Velmora may use the keyboard is a Plasma dialog,
// which this session cannot show (its QML modules come with Plasma): the
// desktop answers no, as when the user declines. The request reaches that
// question through the real portal (its session and device choice taken);
// the keyboard stays off and a kept permission is forgotten.
TEST_F(KdeDesktop, TheDesktopIsAskedForItsKeyboardAndANoLeavesItOff)
{
    RemoteDesktopKeyboard &keyboard = RemoteDesktopKeyboard::shared();
    QString kept = QStringLiteral("an old permission");
    keyboard.setRestoreTokenStore([&] { return kept; }, [&](const QString &token) { kept = token; });
    ASSERT_TRUE(keyboard.isAvailable());
    keyboard.requestAccess();
    ASSERT_TRUE(test::spinUntil([&] { return keyboard.state() != RemoteDesktopKeyboard::State::starting; }, 20s));
    EXPECT_EQ(keyboard.state(), RemoteDesktopKeyboard::State::refused);
    EXPECT_EQ(SyntheticKeyboard::shared(), nullptr);
    EXPECT_TRUE(kept.isEmpty());
    keyboard.setRestoreTokenStore({}, {});
}

} // namespace
} // namespace velmora
