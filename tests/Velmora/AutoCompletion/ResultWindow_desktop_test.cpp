// The result window on a selection of the Qt target: translate into the
// preview (nothing typed) and straight into the field, Insert, Copy; and the
// result-window combination bound through a fake desktop portal.
#include "CompletionPeer.h"
#include "support/FakeShortcutsPortal.h"
#include "FakeWindows.h"
#include "support/TextTargets.h"

#include "DesktopIntegration/GlobalShortcutsPortal.h"
#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"
#include "Velmora/AutoCompletion/AutoCompletionService.h"
#include "Velmora/Notifications/NotificationBus.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::delta;
using test::TextTarget;

// Reads the clipboard from another process, as a paste elsewhere would. The wait keeps this
// process handling events: after copy() it owns the clipboard and has to answer xclip's request
// itself, so a blocking wait would stall both.
QByteArray clipboardThroughXclip()
{
    QProcess xclip;
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")});
    test::spinUntil([&] { return xclip.state() == QProcess::NotRunning; });
    return xclip.readAllStandardOutput();
}

// SetUp prepares the field and its selection but builds no service. Each test creates its own,
// since the portal test has to change the environment first. As a local variable the service is
// also gone before the peer, bus and windows it uses.
class ResultWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    AutoCompletionService::Environment environment() { return peer.environment(bus, &windows); }

    void SetUp() override
    {
        peer.settings.setValue(rawValue(StorageKey::autoCompleteServiceEnabled), true);
        target = std::make_unique<TextTarget>(TextTarget::Toolkit::Qt);
        ASSERT_TRUE(target->start());
        ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("Say hello to Ann.")));
        ASSERT_TRUE(target->focus(QStringLiteral("multi")));
        // Offsets 4 to 9, with the end not included, cover "hello" in "Say hello to Ann.". The
        // tests expect this word as the window's content.
        ASSERT_TRUE(target->select(QStringLiteral("multi"), 4, 9));
    }

    // The service must already exist, as it is what reacts to the keys. Returns null if no window
    // opens in time, so callers assert the pointer before using it.
    AutoCompletionFloatWindow *openWithTheCombination()
    {
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
        test::spinUntil([&] { return windows.floatWindow != nullptr; });
        return windows.floatWindow;
    }

    test::CompletionPeer peer;
    NotificationBus bus;
    test::FakeWindows windows;
    std::unique_ptr<TextTarget> target;
};

TEST_F(ResultWindow, TranslatesIntoThePreviewThenInsertsAndCopies)
{
    AutoCompletionService service(environment());
    AutoCompletionFloatWindow *window = openWithTheCombination();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->content(), QStringLiteral("hello"));
    EXPECT_TRUE(window->hasAppName());

    window->setEnablePreview(true);
    // Queued before translate() sends the request, so that the server has an answer ready.
    peer.replyWith({delta("bon"), delta("jour"), "[DONE]"});
    window->translate(QStringLiteral("fr"));
    ASSERT_TRUE(test::spinUntil([&] { return !window->generating(); }));
    EXPECT_EQ(window->previewResult(), QStringLiteral("bonjour"));
    // Gives wrongly typed text time to arrive; with the preview on, the field must still hold its
    // original sentence.
    test::spinFor(std::chrono::milliseconds(100));
    EXPECT_EQ(target->text(QStringLiteral("multi")), QStringLiteral("Say hello to Ann."));

    // The selection is still in place, so inserting replaces "hello" and leaves the words around
    // it alone.
    window->insert();
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"),
                                    [](const QString &now) { return now == QStringLiteral("Say bonjour to Ann."); }))
        << target->text(QStringLiteral("multi")).toStdString();

    // Inserting doesn't use up the result: copying afterwards still finds "bonjour".
    window->copy();
    EXPECT_EQ(clipboardThroughXclip(), QByteArray("bonjour"));
}

TEST_F(ResultWindow, WithThePreviewOffPiecesLandWhereTheSelectionWas)
{
    AutoCompletionService service(environment());
    AutoCompletionFloatWindow *window = openWithTheCombination();
    ASSERT_TRUE(window);
    window->setEnablePreview(false);
    // The gate splits the answer after "bon", which gives the test a moment to move the selection
    // while the generation is still running.
    peer.server.enqueue(test::HttpScript()
                            .head(200, {{"Content-Type", "text/event-stream"}})
                            .body("data: " + delta("bon") + "\n\n")
                            .waitForGate("rest")
                            .body("data: " + delta("jour") + "\n\ndata: [DONE]\n\n"));
    window->translate(QStringLiteral("fr"));
    // The first piece has replaced the selected "hello", and the rest of the sentence is
    // unchanged.
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("Say bon to Ann."); }))
        << target->text(QStringLiteral("multi")).toStdString();
    // The user selects something else meanwhile: the answer goes on where it started.
    ASSERT_TRUE(target->select(QStringLiteral("multi"), 0, 3));
    // "Say" is selected now, so text typed at the selection would overwrite it. "jour" must
    // instead go in right after "bon", at offset 4 + 3 = 7.
    peer.server.openGate("rest");
    ASSERT_TRUE(test::spinUntil([&] { return !window->generating(); }));
    // Waited for separately, because the end of the generation doesn't tell when the target shows
    // the last piece.
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"),
                                    [](const QString &now) { return now == QStringLiteral("Say bonjour to Ann."); }))
        << target->text(QStringLiteral("multi")).toStdString();
    // With the preview off, the pieces go to the field alone and the preview text stays empty.
    EXPECT_TRUE(window->previewResult().isEmpty());

    // The combination again closes the window; closing stops any generation.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+k")});
    EXPECT_TRUE(test::spinUntil([&] { return windows.floatWindow == nullptr; }));
}

TEST_F(ResultWindow, ThePortalBindsTheCombinationAndItsActivationOpensTheWindow)
{
    test::FakeShortcutsPortal portal;
    ASSERT_TRUE(portal.isRegistered());
    // The portal client is shared by the whole process. Resetting it after the fake portal is
    // registered and before the service starts makes it bind afresh against the fake.
    GlobalShortcutsPortal::shared().reset();
    AutoCompletionService::Environment env = environment();
    // Makes the service take its shortcut from the portal. The test presses no real key; the fake
    // portal's press() stands for it.
    env.keys = KeyboardEventListener::Source::portal;
    AutoCompletionService service(env);
    // Binding takes several messages, so the test waits for the bound state before it reads the
    // binding or activates it.
    ASSERT_TRUE(test::spinUntil([&] { return GlobalShortcutsPortal::shared().state() == GlobalShortcutsPortal::State::bound; }));
    EXPECT_EQ(portal.bound().value(QStringLiteral("result-window")), QStringLiteral("CTRL+ALT+k"));

    portal.press(QStringLiteral("result-window"));
    portal.release(QStringLiteral("result-window"));
    ASSERT_TRUE(test::spinUntil([&] { return windows.floatWindow != nullptr; }));
    EXPECT_EQ(windows.floatWindow->content(), QStringLiteral("hello"));
    // Leaves no binding to the fake portal behind in the shared client for later tests.
    GlobalShortcutsPortal::shared().reset();
}

} // namespace
} // namespace velmora
