// Each insertion strategy writes "a😀é" and a line break into the Qt and the
// GTK target, deletes backwards, and (the clipboard one) gives the user's
// clipboard back once the target has taken the paste, even from a target
// slow to take it.
#include "support/TextTargets.h"
#include "support/XClipboard.h"

#include "DesktopIntegration/TextInsertion.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <chrono>
#include <csignal>

namespace velmora {
namespace {

using test::TextTarget;

enum class Strategy { Accessible, Clipboard, KeyPress };

const char *strategyName(Strategy strategy)
{
    switch (strategy) {
    case Strategy::Accessible:
        return "Accessible";
    case Strategy::Clipboard:
        return "Clipboard";
    case Strategy::KeyPress:
        return "KeyPress";
    }
    return "";
}

using test::clipboardFromXclip;
using test::clipboardThroughXclip;

using Case = std::tuple<Strategy, TextTarget::Toolkit>;

class Insertion : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        target = std::make_unique<TextTarget>(std::get<1>(GetParam()));
        ASSERT_TRUE(target->start());
        ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("x")));
        ASSERT_TRUE(target->focus(QStringLiteral("multi")));
        ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 1));
        switch (std::get<0>(GetParam())) {
        case Strategy::Accessible:
            insertion = std::make_unique<AccessibleTextInsertion>(*AXElementHelper::focusedElement());
            break;
        case Strategy::Clipboard:
            insertion = std::make_unique<ClipboardTextInsertion>();
            break;
        case Strategy::KeyPress:
            insertion = std::make_unique<KeyPressTextInsertion>(std::chrono::microseconds(1000));
            break;
        }
    }

    std::unique_ptr<TextTarget> target;
    std::unique_ptr<TextInsertionProtocol> insertion;
};

TEST_P(Insertion, WritesEmojiAccentAndLineBreakThenDeletesBackwards)
{
    const QString expected = QStringLiteral("xa\U0001F600\u00e9\nb");
    insertion->insert(QStringLiteral("a\U0001F600\u00e9\n"));
    insertion->insert(QStringLiteral("b"));
    test::await(insertion->finished());
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [&](const QString &now) { return now == expected; }))
        << target->text(QStringLiteral("multi")).toStdString();

    test::await(insertion->deleteBackward());
    test::await(insertion->deleteBackward());
    test::await(insertion->deleteBackward());
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("xa\U0001F600"); }))
        << target->text(QStringLiteral("multi")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    StrategiesAndTargets, Insertion,
    ::testing::Combine(::testing::Values(Strategy::Accessible, Strategy::Clipboard, Strategy::KeyPress),
                       ::testing::Values(TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk)),
    [](const auto &info) {
        return std::string(strategyName(std::get<0>(info.param)))
               + (std::get<1>(info.param) == TextTarget::Toolkit::Qt ? "Qt" : "Gtk");
    });

const QByteArray usersClipboard = "the user's own clipboard";

// The GTK target with the keyboard in its editor, and the user's clipboard
// held by another application.
bool startWithTheUsersClipboard(TextTarget &target)
{
    return test::enableAccessibilityBus() && target.start() && target.focus(QStringLiteral("multi"))
           && clipboardFromXclip(usersClipboard);
}

TEST(ClipboardInsertion, GivesTheUsersClipboardBackAfterThePaste)
{
    TextTarget target(TextTarget::Toolkit::Gtk);
    ASSERT_TRUE(startWithTheUsersClipboard(target));

    ClipboardTextInsertion insertion;
    insertion.saveClipboard();
    ASSERT_TRUE(insertion.savedContents());
    insertion.insert(QStringLiteral("pasted"));
    insertion.restoreClipboard();
    EXPECT_FALSE(insertion.savedContents());
    test::await(insertion.finished());

    ASSERT_TRUE(target.waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("pasted"); }));
    EXPECT_EQ(clipboardThroughXclip(), usersClipboard);
}

// Another application reads the clipboard just before a paste (a clipboard
// manager does so each time it changes), and the target is slow to handle
// Ctrl+V: only the target's read says the paste is over. The target must get
// the pasted text, not the user's clipboard put back meanwhile.
TEST(ClipboardInsertion, WaitsForTheTargetsReadNotAnEarlierOne)
{
    TextTarget target(TextTarget::Toolkit::Gtk);
    ASSERT_TRUE(startWithTheUsersClipboard(target));
    ClipboardTextInsertion insertion;
    insertion.saveClipboard();
    EXPECT_TRUE(test::await(insertion.pasteTaken(QStringLiteral("a"))));
    ASSERT_EQ(clipboardThroughXclip(), QByteArray("a"));

    const qint64 pid = target.pid();
    ASSERT_EQ(::kill(pid_t(pid), SIGSTOP), 0);
    QTimer::singleShot(std::chrono::milliseconds(400), [pid] { ::kill(pid_t(pid), SIGCONT); });
    EXPECT_TRUE(test::await(insertion.pasteTaken(QStringLiteral("b"))));
    insertion.restoreClipboard();
    test::await(insertion.finished());
    EXPECT_TRUE(target.waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("ab"); }))
        << target.text(QStringLiteral("multi")).toStdString();
    EXPECT_EQ(clipboardThroughXclip(), usersClipboard);
}

TEST(ClipboardInsertion, RestoringWithoutASaveChangesNothing)
{
    ClipboardTextInsertion insertion;
    insertion.restoreClipboard();
    EXPECT_FALSE(insertion.savedContents());
    test::await(insertion.finished());
}

TEST(TextForTarget, ATerminalGetsNoLineBreak)
{
    EXPECT_EQ(textForTarget(QStringLiteral("ls\nrm -rf x\r\n"), true), QStringLiteral("ls rm -rf x "));
    EXPECT_EQ(textForTarget(QStringLiteral("a\nb"), false), QStringLiteral("a\nb"));
}

} // namespace
} // namespace velmora
