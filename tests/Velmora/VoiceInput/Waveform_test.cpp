// The level meter's rules: captured power to levels, bars and colouring, the
// vector the bars animate through, and the bar geometry.
#include "support/Await.h"

#include "Velmora/VoiceInput/WaveformView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace velmora {
namespace {

// Follows the level meter from captured power to drawn bars with worked numbers. Power becomes a
// level from 0 to 1, the newest levels fill the row from the right, and the accent starts at the
// fraction of the row where they begin. The view turns levels into heights and moves between two
// rows by vector arithmetic that treats missing entries as zero.
TEST(Waveform, LevelsOfPower)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Full at -20 and above, zero at -40 and below. The curve between is not linear: halfway, -30
    // gives 0.75 and not 0.5. NaN reads as full.
    const std::pair<float, float> cases[] = {
        {0.0f, 1.0f},    {3.0f, 1.0f},   {-20.0f, 1.0f},  {-23.0f, 0.978f}, {-25.0f, 0.919f}, {-30.0f, 0.75f},
        {-35.0f, 0.530f}, {-38.0f, 0.335f}, {-40.0f, 0.0f}, {-60.0f, 0.0f},  {-inf, 0.0f},     {nan, 1.0f},
    };
    for (const auto &[power, level] : cases)
        EXPECT_NEAR(Waveform::normalizedLevel(power), level, 0.001f) << power;
}

TEST(Waveform, BarsAndWhereTheAccentBegins)
{
    // With no samples a fixed pattern of ten is shown, even when twenty bars are asked for.
    const QList<float> idle{0.5f, 0.1f, 0.4f, 0.3f, 0.2f, 0.5f, 0.7f, 0.8f, 0.9f, 0.6f};
    EXPECT_EQ(Waveform::displayBars({}), idle);
    EXPECT_EQ(Waveform::displayBars({}, 20), idle);
    EXPECT_EQ(Waveform::accentStart({}), 1.0);

    const QList<float> four{0.0f, -30.0f, -40.0f, -20.0f};
    EXPECT_EQ(Waveform::displayBars(four),
              (QList<float>{0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 1.0f, 0.75f, 0.0f, 1.0f}));
    // Six of the ten bars are padding at 0.3, so the accent begins at 6 / 10.
    EXPECT_NEAR(Waveform::accentStart(four), 0.6, 1e-9);

    QList<float> five(5, -30.0f), fifty;
    EXPECT_EQ(Waveform::displayBars(five, 20).mid(0, 15), QList<float>(15, 0.3f));
    EXPECT_NEAR(Waveform::accentStart(five, 20), 0.75, 1e-9);
    // Forty silent samples come first, so taking the oldest ten would give zeros.
    for (int i = 0; i < 50; ++i)
        fifty.append(i < 40 ? -40.0f : 0.0f);
    EXPECT_EQ(Waveform::displayBars(fifty), QList<float>(10, 1.0f)); // the ten newest
    EXPECT_EQ(Waveform::accentStart(fifty), 0.0);
    EXPECT_EQ(Waveform::accentStart(QList<float>(10, -1.0f)), 0.0);
    // A row of no bars leaves nothing to divide by and reads as having no accent.
    EXPECT_EQ(Waveform::accentStart(five, 0), 1.0);
}

TEST(Waveform, AnimatableFloatArrayExtendsWithZeros)
{
    using A = AnimatableFloatArray;
    EXPECT_EQ((A{{1, 2}} + A{{1}}).values, QList<float>({2, 2}));
    EXPECT_EQ((A{{1}} - A{{1, 2}}).values, QList<float>({0, -2}));
    EXPECT_EQ((A{{1, 2}}.scaled(0.5).values), QList<float>({0.5, 1}));
    EXPECT_EQ((A{{3, 4}}.magnitudeSquared()), 25.0);
    EXPECT_TRUE(A::zero().values.isEmpty());
    // Equality does not pad with zeros as the arithmetic does.
    EXPECT_FALSE((A{{1, 2}} == A{{1, 2, 0}}));
    A sum{{1}};
    sum += A{{0, 1}};
    EXPECT_EQ(sum.values, QList<float>({1, 1}));
}

TEST(Waveform, BarGeometryAndTheAnimatedPath)
{
    WaveformView view;
    view.setBarHeight(20);
    view.setMinHeight(3);
    EXPECT_DOUBLE_EQ(view.heightOf(0.0f), 3);
    EXPECT_DOUBLE_EQ(view.heightOf(1.0f), 20);
    // 3 + 0.3 * (20 - 3) = 8.1.
    EXPECT_NEAR(view.heightOf(0.3f), 8.1, 1e-6);
    EXPECT_NEAR(view.heightOf(0.5f), 11.5, 1e-6);
    // Bars of 2 with gaps of 2: 10 * 2 + 9 * 2 = 38.
    EXPECT_EQ(WaveformView::rowWidth(10), 38);
    EXPECT_EQ(WaveformView::rowWidth(0), 0);

    view.setBars({});
    EXPECT_EQ(view.implicitWidth(), 0);
    EXPECT_EQ(view.implicitHeight(), 20);
    view.setBars({0.2f, 0.4f});
    EXPECT_EQ(view.implicitWidth(), 6);

    // From [0.2, 0.4] to [0.6]: two bars on the way, one at the end.
    const AnimatableFloatArray halfway = WaveformView::interpolated({{0.2f, 0.4f}}, {{0.6f}}, 0.5);
    ASSERT_EQ(halfway.values.size(), 2);
    EXPECT_NEAR(halfway.values[0], 0.4f, 1e-6f);
    // The bar that is going away shrinks towards zero: 0.4 is at 0.2 halfway.
    EXPECT_NEAR(halfway.values[1], 0.2f, 1e-6f);
    view.setAnimationDuration(50);
    view.setBars({0.6f});
    // At the end the vanished bar is dropped, not kept as a zero.
    EXPECT_TRUE(test::spinUntil([&] { return view.shownBars() == QList<float>{0.6f}; }));
}

} // namespace
} // namespace velmora
