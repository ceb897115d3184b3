// The numbers behind the kit's drawn shapes, effects and text views.
#include "Velmora/Components/CitationLinks.h"
#include "Velmora/Components/ShapeGeometry.h"
#include "Velmora/Components/TextFieldMetrics.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace velmora;

namespace {
// The tolerance leaves room for expected values written with four decimals, such as 6.6667 for 20
// / 3.
void expectRect(const QRectF &r, qreal x, qreal y, qreal w, qreal h)
{
    EXPECT_NEAR(r.x(), x, 1e-3);
    EXPECT_NEAR(r.y(), y, 1e-3);
    EXPECT_NEAR(r.width(), w, 1e-3);
    EXPECT_NEAR(r.height(), h, 1e-3);
}
} // namespace

TEST(ProgressRing, PadsTheContentAndStartsArcsAtTwelveOrThree)
{
    // 40 x 40 content, stroke 2, padding 4: the padded area is 50 x 50 and the
    // stroke is centred 5 points outside the content.
    auto ring = progressRingGeometry({40, 40}, 2, 4, 0.25);
    // Half the stroke plus the padding: 2 / 2 + 4 = 5, added on each side of the 40 points of
    // content.
    EXPECT_DOUBLE_EQ(ring.inset, 5);
    expectRect(ring.circle, 0, 0, 50, 50);
    EXPECT_DOUBLE_EQ(ring.startDegrees, 0);
    EXPECT_DOUBLE_EQ(ring.spanDegrees, 90);

    EXPECT_DOUBLE_EQ(progressRingGeometry({40, 40}, 2, 4, 1.0).spanDegrees, 360);
    // Progress above 1 is held at a full turn, so 7.0 does not become seven turns.
    EXPECT_DOUBLE_EQ(progressRingGeometry({40, 40}, 2, 4, 7.0).spanDegrees, 360);

    // No progress value means the spinner. The inset is 2 / 2 + 2 = 3, so 40 x 20 grows to 46 x
    // 26, and the circle of 26 sits at x = (46 - 26) / 2 = 10.
    auto spinner = progressRingGeometry({40, 20}, 2, 2, std::nullopt);
    EXPECT_DOUBLE_EQ(spinner.startDegrees, 90); // 3 o'clock
    EXPECT_DOUBLE_EQ(spinner.spanDegrees, 72);  // one fifth
    expectRect(spinner.circle, 10, 0, 26, 26);  // the smaller side of 46 x 26, centred
}

TEST(DrawerIcon, BarsMatchTheDesignTable)
{
    struct Row {
        QRectF rect;
        qreal thickness, longInset, shortInset, radius;
        QRectF longBar, shortBar;
        qreal corner;
    };
    // The first row traced: each bar is 30 * 0.12 = 3.6 high, and the rest splits into three equal
    // gaps of (30 - 7.2) / 3 = 7.6, so the second bar starts at 7.6 + 3.6 + 7.6 = 18.8. The long
    // bar is inset by 3 on both sides, the short one by 3 and 9.6, leaving 17.4. The radius of 2
    // is cut to half the bar, 1.8.
    const Row rows[] = {
        {{0, 0, 30, 30}, 0.12, 0.1, 0.32, 2, {3, 7.6, 24, 3.6}, {3, 18.8, 17.4, 3.6}, 1.8},
        {{0, 0, 30, 30}, 0.16, 0.05, 0.25, 3, {1.5, 6.8, 27, 4.8}, {1.5, 18.4, 21, 4.8}, 2.4},
        {{0, 0, 100, 60}, 0.5, 0.6, 0.2, 10, {45, 6.6667, 10, 20}, {45, 33.3333, 10, 20}, 10},
        {{0, 0, 0, 0}, 0.12, 0.1, 0.32, 2, {0, 0, 0, 1}, {0, 1, 0, 1}, 0.5},
    };
    // The last two rows are the limits. In 100 x 60 a bar gets at most a third of the height, 20,
    // the long inset stops at 45, and the short bar's inset is raised to match, leaving 10 for
    // both. An empty rectangle still gives bars 1 high, stacked without a gap.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.rect.width());
        auto bars = drawerIconBars(row.rect, row.thickness, row.longInset, row.shortInset, row.radius);
        expectRect(bars.longBar, row.longBar.x(), row.longBar.y(), row.longBar.width(), row.longBar.height());
        expectRect(bars.shortBar, row.shortBar.x(), row.shortBar.y(), row.shortBar.width(), row.shortBar.height());
        EXPECT_NEAR(bars.cornerRadius, row.corner, 1e-3);
    }
    // The origin of the rectangle moves the bars with it.
    auto moved = drawerIconBars({10, 20, 30, 30}, 0.12, 0.1, 0.32, 2);
    expectRect(moved.longBar, 13, 27.6, 24, 3.6);
}

TEST(Shimmer, BrightnessFollowsTheThreeCrests)
{
    // The highest value equals the last argument, 0.5. At phase 0.125 the result lies on a curve:
    // 0.5 * (1 - 0.7071) = 0.1464.
    const std::pair<qreal, qreal> rows[] = {{0, 0.5}, {0.125, 0.1464}, {0.25, 0.5}, {0.5, 0.5}, {0.75, 0}, {1, 0}};
    for (auto [phase, expected] : rows)
        EXPECT_NEAR(shimmerBrightness(phase, 200, 50, 0.5), expected, 1e-4) << "phase " << phase;
    // A third argument of 0 gives exactly zero whatever the phase, hence no tolerance.
    for (qreal phase : {0.0, 0.3, 0.6})
        EXPECT_EQ(shimmerBrightness(phase, 200, 0, 0.5), 0);
    // A view without width still brightens while a crest passes its midpoint.
    EXPECT_NEAR(shimmerBrightness(0.5, 0, 10, 1), 1.0, 1e-9);
}

TEST(GrowingField, SizesItselfInWholeLines)
{
    // Empty text, one reserved line, insets of 15: one line plus 30.
    auto empty = growingFieldHeights(1, 5, 17, 0, 15, 15);
    // Text of height 0 still takes one line of 17; the two insets of 15 make up the rest.
    EXPECT_DOUBLE_EQ(empty.total, 17 + 30);
    EXPECT_FALSE(empty.showsScroller);

    // Reserve 0 or below counts as 1; a grow limit below the reserve counts as the reserve.
    EXPECT_DOUBLE_EQ(growingFieldHeights(-2, 5, 17, 0, 0, 0).total, 17);
    // The limit of 1 is raised to the reserve of 3, so 3 * 10 = 30 is visible and text of 40 needs
    // the scroller.
    auto fixed = growingFieldHeights(3, 1, 10, 40, 0, 0);
    EXPECT_DOUBLE_EQ(fixed.visibleHeight, 30);
    EXPECT_TRUE(fixed.showsScroller);

    // Seven lines: three visible with a scroller under a limit of 3, all seven under 10.
    auto capped = growingFieldHeights(1, 3, 10, 70, 0, 0);
    EXPECT_DOUBLE_EQ(capped.visibleHeight, 30);
    // The text keeps its full height when the view is capped, so the four hidden lines remain to
    // scroll to.
    EXPECT_DOUBLE_EQ(capped.textHeight, 70);
    EXPECT_TRUE(capped.showsScroller);
    auto open = growingFieldHeights(1, 10, 10, 70, 0, 0);
    EXPECT_DOUBLE_EQ(open.visibleHeight, 70);
    EXPECT_FALSE(open.showsScroller);

    // The reserve keeps the field tall for a short text.
    EXPECT_DOUBLE_EQ(growingFieldHeights(4, 6, 10, 10, 2, 3).total, 45);

    // A height counts as changed only when it differs by more than half a point, in either
    // direction: exactly 0.5 is ignored, 0.51 is not.
    EXPECT_TRUE(growingFieldHeightChanged(-1, 0));
    EXPECT_FALSE(growingFieldHeightChanged(40, 40.5));
    EXPECT_FALSE(growingFieldHeightChanged(40, 39.5));
    EXPECT_TRUE(growingFieldHeightChanged(40, 40.51));
}

TEST(GrowingField, ReturnKeysSubmitOrBreakLines)
{
    using A = ReturnKeyAction;
    struct Row {
        SubmitKey submit;
        int key;
        Qt::KeyboardModifiers mods;
        bool composing;
        A expected;
    };
    // Shift breaks the line under both settings, and the keypad modifier makes no difference.
    // Control with the plain setting is swallowed: it neither submits nor inserts. An unfinished
    // composition comes before submitting, so its Return is passed on.
    const Row rows[] = {
        {SubmitKey::enter, Qt::Key_Return, Qt::NoModifier, false, A::submit},
        {SubmitKey::enter, Qt::Key_Enter, Qt::KeypadModifier, false, A::submit},
        {SubmitKey::enter, Qt::Key_Return, Qt::ShiftModifier, false, A::insertNewline},
        {SubmitKey::enter, Qt::Key_Return, Qt::ControlModifier, false, A::swallow},
        {SubmitKey::enter, Qt::Key_Return, Qt::NoModifier, true, A::passThrough},
        {SubmitKey::commandEnter, Qt::Key_Return, Qt::NoModifier, false, A::insertNewline},
        {SubmitKey::commandEnter, Qt::Key_Return, Qt::ShiftModifier, false, A::insertNewline},
        {SubmitKey::commandEnter, Qt::Key_Return, Qt::ControlModifier, false, A::submit},
        {SubmitKey::commandEnter, Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, false, A::submit},
        {SubmitKey::enter, Qt::Key_A, Qt::NoModifier, false, A::passThrough},
    };
    // The rows share one check, so the message prints the inputs to tell which of them failed.
    for (const Row &row : rows)
        EXPECT_EQ(returnKeyAction(row.submit, row.key, row.mods, row.composing), row.expected)
            << int(row.submit) << " " << row.key << " " << row.mods.toInt() << " " << row.composing;
}

TEST(ScrollingText, AreaHeightAndShownText)
{
    EXPECT_DOUBLE_EQ(scrollingTextAreaHeight(1, 17, 4), 17);
    // Spacing goes between lines only: 3 * 17 + 2 * 4 = 59.
    EXPECT_DOUBLE_EQ(scrollingTextAreaHeight(3, 17, 4), 59);
    // Fewer than one line is one line, never a negative height.
    EXPECT_DOUBLE_EQ(scrollingTextAreaHeight(0, 17, 4), 17);
    EXPECT_DOUBLE_EQ(scrollingTextAreaHeight(-3, 17, 4), 17);
    // Each "\n" turns into a space, but a "\r" before it stays in the text.
    EXPECT_EQ(scrollingTextShown("a\nb\r\nc", true), "a b\r c");
    EXPECT_EQ(scrollingTextShown("a\nb", false), "a\nb");
}

TEST(Citations, CitedNumbersInOrderOfOccurrence)
{
    // A number cited twice is listed twice; nothing is merged or sorted.
    EXPECT_EQ(CitationLinks::citedQuoteNumbers("a<sup>3</sup> b<sup>1</sup> c<sup>3</sup>"), (QList<int>{3, 1, 3}));
    // Digits outside the tags are not citations, and finding none gives an empty optional, not an
    // empty list.
    EXPECT_EQ(CitationLinks::citedQuoteNumbers("plain text 12"), std::nullopt);
    EXPECT_EQ(CitationLinks::citedQuoteNumbers("<sup>x</sup> <sup></sup>"), std::nullopt);
    EXPECT_EQ(CitationLinks::citedQuoteNumbers("4 <sup>07</sup> 5"), (QList<int>{7}));
    // A number too large for an integer is dropped by itself, and the citation after it still
    // counts.
    EXPECT_EQ(CitationLinks::citedQuoteNumbers("<sup>99999999999999999999</sup><sup>2</sup>"), (QList<int>{2}));
    EXPECT_EQ(CitationLinks::citedQuoteNumbers("<sup> 2</sup><sup>2 </sup>"), std::nullopt);
}

TEST(Citations, OnlyWebAddressesOpen)
{
    // The scheme is matched without regard to case, and QUrl writes it in lower case.
    EXPECT_EQ(CitationLinks::openableUrl("https://example.org/a?b=1"), QUrl("https://example.org/a?b=1"));
    EXPECT_EQ(CitationLinks::openableUrl("HTTP://example.org"), QUrl("http://example.org"));
    // Refusal is an empty URL. Besides other schemes, this covers a web scheme without a host and
    // a host with a space in it.
    for (const char *refused : {"file:///etc/passwd", "velmora://conversations?message=hi", "javascript:alert(1)",
                                "mailto:a@b.c", "", "not a url", "https://", "ftp://example.org/x",
                                "/home/user/file.txt", "http://exa mple.org"})
        EXPECT_TRUE(CitationLinks::openableUrl(QString::fromUtf8(refused)).isEmpty()) << refused;
}

TEST(Citations, CardTitleLosesOneLeadingColon)
{
    EXPECT_EQ(CitationLinks::titleLine(1, ":Bagels"), "1. Bagels");
    // Just the first colon goes; a second one, or one further into the title, is kept.
    EXPECT_EQ(CitationLinks::titleLine(2, "::Bagels"), "2. :Bagels");
    EXPECT_EQ(CitationLinks::titleLine(3, "Bagels: a recipe"), "3. Bagels: a recipe");
}
