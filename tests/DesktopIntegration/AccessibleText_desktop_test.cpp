// Reading and writing the focused field of the Qt and the GTK target over the
// accessibility bus.
#include "support/TextTargets.h"

#include "DesktopIntegration/AccessibilityBus.h"
#include "DesktopIntegration/AccessibleElementHelper.h"
#include "DesktopIntegration/FocusTracker.h"
#include "DesktopIntegration/FocusedField.h"
#include "DesktopIntegration/TextFieldObserver.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TextTarget;

class AccessibleText : public ::testing::TestWithParam<TextTarget::Toolkit> {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(test::enableAccessibilityBus()); }

    void SetUp() override
    {
        target = std::make_unique<TextTarget>(GetParam());
        ASSERT_TRUE(target->start()) << target->name();
    }

    std::unique_ptr<TextTarget> target;
};

TEST_P(AccessibleText, ReadsTheFocusedFieldAndItsCaret)
{
    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("Dear Ann,\n/chat 2+2")));
    ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 19));

    const std::optional<FocusedText> focused = AccessibleElementHelper::focusedText();
    ASSERT_TRUE(focused);
    EXPECT_EQ(focused->text, QStringLiteral("Dear Ann,\n/chat 2+2"));
    ASSERT_TRUE(focused->cursorRange);
    EXPECT_EQ(focused->cursorRange->location, 19);
    const auto command = AccessibleElementHelper::parseCommand(
        focused->text, focused->element.stringIndex(focused->text, focused->cursorRange->location));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->command, QStringLiteral("/chat"));
    EXPECT_EQ(command->prompt, QStringLiteral(" 2+2"));
}

TEST_P(AccessibleText, NeverReadsAPasswordField)
{
    ASSERT_TRUE(target->setText(QStringLiteral("password"), QStringLiteral("hunter2")));
    ASSERT_TRUE(target->focus(QStringLiteral("password")));
    EXPECT_FALSE(AccessibleElementHelper::focusedText());
    EXPECT_FALSE(AccessibleElementHelper::focusedSelection());
}

TEST_P(AccessibleText, OffsetsFollowTheToolkitsUnitsPastAnEmoji)
{
    const QString text = QStringLiteral("a\U0001F600\u00e9x");
    ASSERT_TRUE(target->setText(QStringLiteral("line"), text));
    ASSERT_TRUE(target->focus(QStringLiteral("line")));
    const std::optional<AccessibleElement> field = AccessibleElementHelper::focusedElement();
    ASSERT_TRUE(field);
    const int end = field->offsetOf(text, int(text.size()));
    ASSERT_TRUE(target->setCaret(QStringLiteral("line"), end));
    EXPECT_EQ(field->caretOffset(), end);
    EXPECT_EQ(field->characterCount(), end);

    // Writing before the "x" lands exactly there, with the caret after it.
    const int beforeX = field->offsetOf(text, int(text.size()) - 1);
    AccessibleElementHelper::insertText(QStringLiteral("\U0001F600!"), *field, beforeX);
    ASSERT_TRUE(target->waitForText(QStringLiteral("line"), [](const QString &now) {
        return now == QStringLiteral("a\U0001F600\u00e9\U0001F600!x");
    })) << target->text(QStringLiteral("line")).toStdString();
    EXPECT_EQ(field->caretOffset(), beforeX + field->lengthOf(QStringLiteral("\U0001F600!")));
}

TEST_P(AccessibleText, InsertingPastTheEndAppendsAndLeavesTheCaret)
{
    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("abc")));
    ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 1));
    const std::optional<AccessibleElement> field = AccessibleElementHelper::focusedElement();
    ASSERT_TRUE(field);
    AccessibleElementHelper::insertText(QStringLiteral("!"), *field, 99);
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("abc!"); }));
    EXPECT_EQ(field->caretOffset(), 1);
}

TEST_P(AccessibleText, ReplacesTheSelectionAndPutsTheCaretAfterIt)
{
    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("one two three")));
    ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    ASSERT_TRUE(target->select(QStringLiteral("multi"), 4, 7));

    const std::optional<FocusedSelection> selection = AccessibleElementHelper::focusedSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->text, QStringLiteral("two"));
    EXPECT_TRUE(selection->appName && !selection->appName->isEmpty());

    AccessibleElementHelper::replaceSelection(QStringLiteral("2"), selection->element);
    ASSERT_TRUE(target->waitForText(QStringLiteral("multi"), [](const QString &now) { return now == QStringLiteral("one 2 three"); }))
        << target->text(QStringLiteral("multi")).toStdString();
    EXPECT_EQ(selection->element->caretOffset(), 5);
}

TEST_P(AccessibleText, CaretBoundsLieInsideTheTargetWindow)
{
    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("hello\n")));
    ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 6));
    const std::optional<AccessibleElement> field = AccessibleElementHelper::focusedElement();
    ASSERT_TRUE(field);
    const std::optional<QRect> bounds = AccessibleElementHelper::caretBounds(*field);
    ASSERT_TRUE(bounds);
    EXPECT_GT(bounds->height(), 4);
    EXPECT_GE(bounds->x(), 0);
    EXPECT_GE(bounds->y(), 0);

    // At the very start the character two places back does not exist.
    ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 1));
    EXPECT_FALSE(AccessibleElementHelper::caretBounds(*field));
}

TEST_P(AccessibleText, ObserverAnnouncesEachTextChangeOnce)
{
    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("start")));
    ASSERT_TRUE(target->focus(QStringLiteral("multi")));
    const std::optional<AccessibleElement> field = AccessibleElementHelper::focusedElement();
    ASSERT_TRUE(field);

    TextFieldObserver observer(*field);
    QSignalSpy changes(&observer, &TextFieldObserverProtocol::textDidChange);
    EXPECT_EQ(observer.inputText(), QStringLiteral("start"));

    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("started")));
    ASSERT_TRUE(test::spinUntil([&] { return changes.size() == 1; }));
    EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("started"));

    // A caret move and a poll of the same text announce nothing.
    ASSERT_TRUE(target->setCaret(QStringLiteral("multi"), 2));
    test::spinFor(std::chrono::milliseconds(TextFieldObserver::pollIntervalMs + 100));
    EXPECT_EQ(changes.size(), 1);

    // Writing the copy does not announce; the next refresh brings the field's text back.
    observer.setInputText(QStringLiteral("other"));
    EXPECT_EQ(changes.size(), 1);
    ASSERT_TRUE(test::spinUntil([&] { return changes.size() == 2; }));
    EXPECT_EQ(observer.inputText(), QStringLiteral("started"));

    observer.stopObserving();
    ASSERT_TRUE(target->setText(QStringLiteral("multi"), QStringLiteral("ended")));
    test::spinFor(std::chrono::milliseconds(TextFieldObserver::pollIntervalMs + 100));
    EXPECT_EQ(changes.size(), 2);
}

// A busy application answers the bus later than its limit; its field is still
// the text field it is, not one the text would go into unseen and unchecked.
// Picked as dictation picks it: before any focus event was tracked, from the
// X input focus through the application's objects; from the element that
// announced the focus (its states read, then its role, states and
// interfaces); from an object not read before (nothing of it known yet); and
// from the container around it.
class BusyApplication : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::enableAccessibilityBus());
        if (tracksFocus())
            AccessibleElementHelper::startFocusTracking();
        target.setPanel(true);
        ASSERT_TRUE(target.start());
        ASSERT_TRUE(target.setText(QStringLiteral("line"), QStringLiteral("hello")));
        ASSERT_TRUE(target.focus(QStringLiteral("line")));
        ASSERT_TRUE(!tracksFocus() || test::spinUntil([&] {
            field = FocusTracker::shared().lastFocusedElsewhere();
            return field && TextTarget::isField(*field, QStringLiteral("line"));
        }));
    }
    virtual bool tracksFocus() const { return true; }

    // Picked readable while the application answers at once, and while it answers late.
    void expectReadableWhenBusy(const std::function<std::shared_ptr<FocusedField>()> &pick)
    {
        ASSERT_TRUE(pick()->isReadable());
        // Several reads' limits long, well within a patient read's.
        ASSERT_TRUE(target.stall(std::chrono::milliseconds(AccessibilityBus::defaultTimeoutMs * 3)));
        EXPECT_TRUE(pick()->isReadable());
    }

    TextTarget target{TextTarget::Toolkit::Qt};
    std::optional<AccessibleElement> field;
};

// Focus tracking starts only once the field has the focus: no event announced it.
class BusyApplicationBeforeAnyFocusEvent : public BusyApplication {
protected:
    bool tracksFocus() const override { return false; }
};

TEST_F(BusyApplication, ItsFocusedFieldIsPickedAsReadable)
{
    const std::optional<AccessibleElement> panel = field->parent();
    ASSERT_TRUE(panel);
    const std::function<std::shared_ptr<FocusedField>()> picks[] = {
        [] { return FocusedField::now(); },
        [&] { return FocusedField::forElement(AccessibleElement(field->service(), field->path())); },
        // From the panel around it, where the focus was announced for the
        // page that holds the field (as a browser may).
        [&] {
            const AccessibleElement around(panel->service(), panel->path());
            return FocusedField::forElement(AccessibleElementHelper::findTextField(around).value_or(around));
        },
    };
    for (const auto &pick : picks) {
        SCOPED_TRACE(int(&pick - picks));
        expectReadableWhenBusy(pick);
    }
}

// From the panel, the field picked is the one with the focus, not its first.
TEST_F(BusyApplication, FromThePanelTheFocusedFieldIsPicked)
{
    const std::optional<AccessibleElement> panel = field->parent();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(target.focus(QStringLiteral("multi")));
    const std::optional<AccessibleElement> found = AccessibleElementHelper::findTextField(*panel);
    ASSERT_TRUE(found);
    EXPECT_TRUE(TextTarget::isField(*found, QStringLiteral("multi")));
}

TEST_F(BusyApplicationBeforeAnyFocusEvent, ItsFocusedFieldIsPickedAsReadable)
{
    expectReadableWhenBusy([] { return FocusedField::now(); });
}

// One that hung is not waited for at each pick; once it answers again it is
// waited for again when it is busy.
TEST_F(BusyApplication, OneThatHungAndAnswersAgainIsWaitedForWhenBusy)
{
    ASSERT_TRUE(target.stall(std::chrono::milliseconds(AccessibilityBus::defaultTimeoutMs
                                                       + AccessibilityBus::patientTimeoutMs * 3 / 2)));
    EXPECT_FALSE(FocusedField::now()->isReadable());
    ASSERT_TRUE(test::spinUntil([] { return FocusedField::now()->isReadable(); }));

    ASSERT_TRUE(target.stall(std::chrono::milliseconds(AccessibilityBus::defaultTimeoutMs * 3)));
    EXPECT_TRUE(FocusedField::now()->isReadable());
}

INSTANTIATE_TEST_SUITE_P(Targets, AccessibleText,
                         ::testing::Values(TextTarget::Toolkit::Qt, TextTarget::Toolkit::Gtk),
                         [](const auto &info) { return info.param == TextTarget::Toolkit::Qt ? "Qt" : "Gtk"; });

} // namespace
} // namespace velmora
