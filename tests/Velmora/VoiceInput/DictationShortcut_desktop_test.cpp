// Dictation end to end on an X display: the right Alt key pressed from
// outside (XTest, through xdotool) shows the floating window without taking
// the focus from a Qt or GTK editor, a tap toggles and a hold ends on release,
// and the final text of a scripted recognizer lands in the editor exactly
// once, by the accessibility bus or the clipboard, which is then restored or
// left holding the text as the setting says. In a Qt editor with a menu bar
// the key never takes the keyboard into the menus.
#include "DictationFixture.h"
#include "support/TextTargets.h"
#include "support/XClipboard.h"
#include "support/qml/QmlHarness.h"

#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/WorkspacePlacement.h"
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"
#include "Velmora/VoiceInput/VoiceInputService.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::TextTarget;

void xdotool(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(5000);
}

// The focused field with its EditableText left out: the text goes by paste,
// and by paste alone (typed keys would cover up a paste not taken).
struct PastingField final : FocusedField {
    using FocusedField::FocusedField;
    bool offersEditableText() override { return false; }
    bool canType(QStringView) override { return false; }
};

// The service on the right Alt key with the session's focused field, and the
// floating window; the target is the test's to start.
class ShortcutHarness : protected test::DictationFixture {
protected:
    void startService(bool clipboardStrategy, bool copyToClipboard)
    {
        settings.setShortcutKey(ShortcutKey::rightOption);
        settings.setCopyToClipboard(copyToClipboard);
        environment.requestAccessibility = [] { return test::enableAccessibilityBus(); };
        environment.focusedField = [clipboardStrategy]() -> std::shared_ptr<WriteTarget> {
            std::shared_ptr<FocusedField> focused = FocusedField::now();
            if (clipboardStrategy)
                return std::make_shared<PastingField>(focused->element(), focused->window());
            return focused;
        };
        environment.setClipboardText = DictationEnvironment::application().setClipboardText;

        windows = std::make_unique<QmlVoiceInputWindow>(qml.engine());
        VoiceInputService::Environment env;
        env.settings = &settings;
        env.dictation = environment;
        env.windows = windows.get();
        env.clock = [this] { return now; };
        env.runsBridge = false;
        service = std::make_shared<VoiceInputService>(env);
        service->start();
    }

    void stopService()
    {
        if (service)
            service->stop();
    }

    bool windowShown()
    {
        return test::spinUntil([&] { return windows->window() && windows->window()->isVisible(); }, 10s);
    }

    bool dictationOver()
    {
        return test::spinUntil([&] { return !windows->window()->isVisible() && !service->isRecording(); });
    }

    void tapShortcut()
    {
        now += 100;
        test::tapKey(QStringLiteral("Alt_R"));
    }

    std::unique_ptr<TextTarget> target;
    QmlHarness qml;
    std::unique_ptr<QmlVoiceInputWindow> windows;
    std::shared_ptr<VoiceInputService> service;
    qint64 now = 1000;
};

struct Case {
    const char *name;
    TextTarget::Toolkit toolkit;
    bool clipboardStrategy; // else the accessibility bus
    bool copyToClipboard;
    bool hold;              // else a tap, then a second press
    const char *text;
};

class DictationShortcut : public ::testing::TestWithParam<Case>, protected ShortcutHarness {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        const Case &c = GetParam();
        target = std::make_unique<TextTarget>(c.toolkit);
        ASSERT_TRUE(target->start());
        ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("x")));
        ASSERT_TRUE(target->focus(QStringLiteral("multi")));
        ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 1));
        scripts.assign(2, {.finals = {{QString::fromUtf8(c.text), true}}});
        startService(c.clipboardStrategy, c.copyToClipboard);
    }

    void TearDown() override { stopService(); }
};

TEST_P(DictationShortcut, TheShortcutDictatesIntoTheFocusedEditor)
{
    const Case &c = GetParam();
    const QByteArray usersClipboard = "the user's own clipboard";
    ASSERT_TRUE(test::clipboardFromXclip(usersClipboard));

    xdotool({QStringLiteral("keydown"), QStringLiteral("Alt_R")});
    ASSERT_TRUE(windowShown());
    QQuickWindow *window = windows->window();
    // 360 by 96, centred, its bottom 160 above the bottom of the screen; never focused.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(window->size(), QSize(360, 96));
    EXPECT_EQ(window->x() + window->width() / 2, screen.x() + screen.width() / 2);
    EXPECT_EQ(window->y() + window->height(), screen.y() + screen.height() - 160);
    EXPECT_TRUE(window->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_TRUE(WorkspacePlacement::isOnAllWorkspaces(*window));
    ASSERT_TRUE(test::spinUntil([&] { return !microphones.empty() && microphones.back()->started; }));
    speak();
    now += c.hold ? 1500 : 300;
    xdotool({QStringLiteral("keyup"), QStringLiteral("Alt_R")});
    if (c.hold) {
        ASSERT_TRUE(test::spinUntil([&] { return microphoneReleased(); }));
    } else {
        ASSERT_TRUE(test::spinUntil([&] { return service->isToggleRecording(); }));
        EXPECT_FALSE(microphoneReleased());
        tapShortcut();
    }
    const QString expected = QStringLiteral("x") + QString::fromUtf8(c.text);
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; }, 10s))
        << target->text(QStringLiteral("multi")).toStdString();
    ASSERT_TRUE(dictationOver());
    // Typed once: nothing more arrives.
    test::spinFor(300ms);
    EXPECT_EQ(target->text(QStringLiteral("multi")), expected);
    // The editor kept the focus throughout.
    const auto focused = AccessibleElementHelper::focusedElement();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->processId(), target->pid());

    const QByteArray clipboard = test::clipboardThroughXclip();
    if (c.copyToClipboard)
        EXPECT_EQ(clipboard, QByteArray(c.text));
    else
        EXPECT_TRUE(test::spinUntil([&] { return test::clipboardThroughXclip() == usersClipboard; })) << test::clipboardThroughXclip().constData();
}

INSTANTIATE_TEST_SUITE_P(
    Editors, DictationShortcut,
    ::testing::Values(Case{"QtByAccessibilityTapped", TextTarget::Toolkit::Qt, false, true, false, "Hello world"},
                      Case{"GtkByAccessibilityHeld", TextTarget::Toolkit::Gtk, false, false, true,
                           "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 world"},
                      Case{"QtByClipboardHeld", TextTarget::Toolkit::Qt, true, false, true, "Hello world"},
                      Case{"QtByClipboardTapped", TextTarget::Toolkit::Qt, true, false, false, "Hello world"},
                      Case{"GtkByClipboardTapped", TextTarget::Toolkit::Gtk, true, true, false, "caf\xc3\xa9 au lait"}),
    [](const auto &info) { return std::string(info.param.name); });

// An application with a menu bar takes Alt pressed and released alone as the
// way into its menus: the shortcut's key must not get it there, or the user's
// next keys go to the menus (and a dictation into the menu cannot land).
class DictationInMenuBarApplication : public ::testing::Test, protected ShortcutHarness {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        target = std::make_unique<TextTarget>(TextTarget::Toolkit::Qt);
        target->setMenuBar(true);
        ASSERT_TRUE(target->start());
        ASSERT_TRUE(target->focus(QStringLiteral("multi")));
        scripts = {{.finals = {{QStringLiteral("Hello"), true}}}, {.finals = {{QStringLiteral(" world"), true}}}};
        startService(false, false);
    }

    void TearDown() override { stopService(); }

    bool typedKeysReachTheField(const QString &keys, const QString &expected)
    {
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), keys});
        return target->waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; });
    }
};

TEST_F(DictationInMenuBarApplication, TheUsersKeysStillReachTheFieldAfterTappedAndHeldDictations)
{
    // Tapped to start, tapped again to finish.
    tapShortcut();
    ASSERT_TRUE(windowShown());
    ASSERT_TRUE(test::spinUntil([&] { return service->isToggleRecording() && !microphones.empty(); }));
    speak();
    tapShortcut();
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("Hello"); }, 10s))
        << target->text(QStringLiteral("multi")).toStdString();
    ASSERT_TRUE(dictationOver());
    EXPECT_TRUE(typedKeysReachTheField(QStringLiteral("ok"), QStringLiteral("Hellook")))
        << target->text(QStringLiteral("multi")).toStdString();

    // Held down while speaking, finished on release.
    xdotool({QStringLiteral("keydown"), QStringLiteral("Alt_R")});
    ASSERT_TRUE(windowShown());
    ASSERT_TRUE(test::spinUntil([&] { return microphones.size() == 2 && microphones.back()->started; }));
    speak();
    now += 1500;
    xdotool({QStringLiteral("keyup"), QStringLiteral("Alt_R")});
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("Hellook world"); }, 10s))
        << target->text(QStringLiteral("multi")).toStdString();
    ASSERT_TRUE(dictationOver());
    EXPECT_TRUE(typedKeysReachTheField(QStringLiteral("!"), QStringLiteral("Hellook world!")))
        << target->text(QStringLiteral("multi")).toStdString();
    // Each text landed once.
    test::spinFor(300ms);
    EXPECT_EQ(target->text(QStringLiteral("multi")), QStringLiteral("Hellook world!"));
}

} // namespace
} // namespace velmora
