// Ctrl+Alt+G in the Qt target opens the suggestion window below the caret,
// following the field; Escape hides it, and hidden it follows nothing.
#include "support/TextTargets.h"

#include "DesktopIntegration/TextFieldObserver.h"
#include "Velmora/AutoCompletion/SuggestionWindowController.h"
#include "Velmora/AutoCompletion/SuggestionWindowModel.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TextTarget;

// Stands in for the real window and records what the controller asks of it. hide() leaves the
// model pointer set, and shows counts openings, so a reopening can be told from a window that
// simply stayed visible.
class FakeHost final : public SuggestionWindowHost {
public:
    QSize show(SuggestionWindowModel &model, const QRect &caret) override
    {
        shown = &model;
        lastCaret = caret;
        visible = true;
        ++shows;
        return {400, 300};
    }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }

    SuggestionWindowModel *shown = nullptr;
    QRect lastCaret;
    bool visible = false;
    int shows = 0;
};

TEST(SuggestionWindow, OpensBelowTheCaretFollowsTheFieldAndEscapeHidesIt)
{
    ASSERT_TRUE(test::enableAccessibilityBus());
    TextTarget target(TextTarget::Toolkit::Qt);
    ASSERT_TRUE(target.start());
    ASSERT_TRUE(target.setText(QStringLiteral("multi"), QStringLiteral("Thanks for the notes,\nI will")));
    ASSERT_TRUE(target.focus(QStringLiteral("multi")));
    ASSERT_TRUE(target.setCaret(QStringLiteral("multi"), 28));

    // Declared before the controller, which holds its address, so that it outlives the controller.
    FakeHost host;
    SuggestionWindowController controller({.host = &host, .loadRouter = [] { return LLMRouter(QList<LLMProvider>{}); }});
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+g")});
    ASSERT_TRUE(test::spinUntil([&] { return host.visible; }));
    EXPECT_GT(host.lastCaret.height(), 0);
    const QPoint at = SuggestionWindowController::position(host.lastCaret, {400, 300}, QRect(0, 0, 1920, 1080));
    // On a screen with enough room the window starts at the caret's left edge, 6 below the last
    // row of the caret.
    EXPECT_EQ(at, QPoint(host.lastCaret.left(), host.lastCaret.bottom() + 6));
    ASSERT_TRUE(host.shown);
    // The model already has the whole field, both lines of it, when the window opens.
    EXPECT_EQ(host.shown->inputText(), QStringLiteral("Thanks for the notes,\nI will"));

    // The window follows what is typed; the key still reached the field.
    ASSERT_TRUE(target.setText(QStringLiteral("multi"), QStringLiteral("Thanks for the notes,\nI will send")));
    EXPECT_TRUE(test::spinUntil([&] { return host.shown->inputText().endsWith(QStringLiteral("send")); }));

    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(test::spinUntil([&] { return !host.visible; }));
    // The controller hands out the general observer type; only the concrete one can tell whether
    // it is still observing.
    auto *observer = qobject_cast<TextFieldObserver *>(controller.textObserver());
    ASSERT_TRUE(observer);
    EXPECT_FALSE(observer->isObserving());

    // Escape while hidden does nothing; the combination opens it again, anew.
    ASSERT_TRUE(target.setCaret(QStringLiteral("multi"), 33));
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")});
    // The extra Shift must not keep the combination from opening the window.
    QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+alt+shift+g")});
    ASSERT_TRUE(test::spinUntil([&] { return host.visible; }));
    // Two openings in all: neither the changed text nor the Escape pressed while hidden called
    // show().
    EXPECT_EQ(host.shows, 2);
}

TEST(SuggestionWindow, ThePositionStaysOnScreen)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize size(400, 300);
    // QRect::bottom() is top + height - 1, here 200 + 18 - 1 = 217, and 6 more gives 223.
    EXPECT_EQ(SuggestionWindowController::position(QRect(100, 200, 2, 18), size, screen), QPoint(100, 223));
    // Near the right edge: 10 inside it.
    EXPECT_EQ(SuggestionWindowController::position(QRect(1800, 200, 2, 18), size, screen), QPoint(1510, 223));
    // Near the bottom: above the caret.
    EXPECT_EQ(SuggestionWindowController::position(QRect(100, 1000, 2, 18), size, screen), QPoint(100, 695));
}

} // namespace
} // namespace velmora
