// Velmora on a Wayland desktop whose portal has no global shortcuts, as
// GNOME 43's has none: every global action is a command
// (`velmora shortcut …`) that a desktop keyboard shortcut runs, and the
// running instance does it over the session bus, as a press of its shortcut
// would: dictation into the focused field of a GTK 3 and a Qt 6 client, the
// quick-access panel, the result window and the suggestion window.
#include "SessionServices.h"
#include "WaylandSession.h"

#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/GlobalShortcutsPortal.h"
#include "Velmora/Entry/InstanceBus.h"

#include <QDBusConnection>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::TextTarget;

class GnomeDesktop : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
        ASSERT_TRUE(test::enableAccessibilityBus());
        services = new test::SessionServices;
        services->start();
        // The running instance, as the application registers it.
        instance = new InstanceService(nullptr, nullptr);
        instance->setShortcutHandler([](DesktopShortcuts::Action action) {
            switch (action) {
            case DesktopShortcuts::Action::dictation:
                services->dictation->tapShortcut();
                break;
            case DesktopShortcuts::Action::quickAccess:
                services->quickAccessWindow->show();
                break;
            case DesktopShortcuts::Action::resultWindow:
                services->completion->toggleFloatWindow();
                break;
            case DesktopShortcuts::Action::suggestions:
                services->suggestions->toggle();
                break;
            }
        });
        ASSERT_TRUE(instance->registerOn(QDBusConnection::sessionBus()));
    }
    static void TearDownTestSuite()
    {
        delete instance;
        delete services;
    }

    // Runs the command as a desktop shortcut would, while this instance answers.
    static int run(const QString &shortcut)
    {
        QProcess command;
        command.setProcessChannelMode(QProcess::ForwardedChannels);
        command.start(QStringLiteral(VELMORA_COMMAND), {QStringLiteral("shortcut"), shortcut});
        test::spinUntil([&] { return command.state() == QProcess::NotRunning; }, 20s);
        return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    }

    static test::SessionServices *services;
    static InstanceService *instance;
};

test::SessionServices *GnomeDesktop::services = nullptr;
InstanceService *GnomeDesktop::instance = nullptr;

TEST_F(GnomeDesktop, TheDesktopHasNoGlobalShortcutsPortal)
{
    EXPECT_FALSE(GlobalShortcutsPortal::shared().isAvailable());
}

TEST_F(GnomeDesktop, TheDictationCommandWritesIntoTheFocusedFieldOfGtkAndQtClients)
{
    for (TextTarget::Toolkit toolkit : {TextTarget::Toolkit::Gtk, TextTarget::Toolkit::Qt}) {
        const std::unique_ptr<TextTarget> started = test::SessionServices::focusedTarget(toolkit);
        ASSERT_TRUE(started);
        TextTarget &target = *started;
        const std::size_t before = services->microphones.size();
        ASSERT_EQ(run(QStringLiteral("dictation")), 0);
        ASSERT_TRUE(services->speakOnceRecording(before)) << target.name();
        ASSERT_EQ(run(QStringLiteral("dictation")), 0);
        const QString expected = QStringLiteral("x") + test::SessionServices::transcript();
        ASSERT_TRUE(target.waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; }, 15s))
            << target.name() << ": " << target.text(QStringLiteral("multi")).toStdString();
        ASSERT_TRUE(test::spinUntil([] { return !services->dictation->isRecording(); }));
    }
}

TEST_F(GnomeDesktop, TheWindowCommandsOpenTheirWindows)
{
    ASSERT_EQ(run(QStringLiteral("quick-access")), 0);
    EXPECT_TRUE(test::spinUntil([] { return services->quickAccessShown(); }, 10s));
    services->quickAccessWindow->hide();

    TextTarget target(TextTarget::Toolkit::Gtk);
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.setText(QStringLiteral("multi"), QStringLiteral("hello")));
    ASSERT_TRUE(target.focus(QStringLiteral("multi")));
    ASSERT_EQ(run(QStringLiteral("result-window")), 0);
    EXPECT_TRUE(test::spinUntil([] { return services->completionWindows->isFloatWindowVisible(); }, 10s));
    ASSERT_EQ(run(QStringLiteral("result-window")), 0);
    EXPECT_TRUE(test::spinUntil([] { return !services->completionWindows->isFloatWindowVisible(); }, 10s));

    ASSERT_TRUE(target.focus(QStringLiteral("multi")));
    ASSERT_EQ(run(QStringLiteral("suggestions")), 0);
    EXPECT_TRUE(test::spinUntil([] { return services->suggestions->isVisible(); }, 10s));
    ASSERT_EQ(run(QStringLiteral("suggestions")), 0);
    EXPECT_TRUE(test::spinUntil([] { return !services->suggestions->isVisible(); }, 10s));

    // An unknown action is refused, and says so.
    EXPECT_EQ(run(QStringLiteral("nothing")), 2);
}

} // namespace
} // namespace velmora
