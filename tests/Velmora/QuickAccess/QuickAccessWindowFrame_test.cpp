// Where the panel goes: centred at its size, and the frame its content asks
// for, the top edge kept.

#include "Velmora/QuickAccess/QuickAccessWindowController.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

const QRect kScreen(0, 0, 1920, 1080); // the free area of the screen

struct FrameCase {
    const char *name;
    QRect frame;
    int fitting;
    std::optional<QRect> available;
    std::optional<QRect> expected;
};

class FittedFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FittedFrames, KeepTheTopEdge)
{
    const FrameCase &c = GetParam();
    EXPECT_EQ(QuickAccessWindowController::fittedFrame(c.frame, 450, c.fitting, c.available), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Panel, FittedFrames,
    ::testing::Values(
        FrameCase{"Shrinks", QRect(735, 340, 450, 400), 125, kScreen, QRect(735, 340, 450, 125)},
        FrameCase{"GrowsAtItsBottom", QRect(735, 340, 450, 125), 300, kScreen, QRect(735, 340, 450, 300)},
        FrameCase{"OnePointIsNoChange", QRect(735, 340, 450, 125), 126, kScreen, std::nullopt},
        FrameCase{"TwoPointsAre", QRect(735, 340, 450, 125), 127, kScreen, QRect(735, 340, 450, 127)},
        FrameCase{"CappedAtTheFreeHeightLess100", QRect(735, 100, 450, 400), 5000, kScreen, QRect(735, 50, 450, 980)},
        FrameCase{"MovedUpToStay50AboveTheBottom", QRect(735, 800, 450, 125), 300, kScreen, QRect(735, 730, 450, 300)},
        FrameCase{"WithoutAScreenNoCapAndNoFloor", QRect(735, 800, 450, 125), 5000, std::nullopt, QRect(735, 800, 450, 5000)},
        FrameCase{"AnEmptyContentIsIgnored", QRect(735, 340, 450, 125), 0, kScreen, std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PanelFrame, ANewlyShownPanelIsCentredAtItsSize)
{
    EXPECT_EQ(QuickAccessWindowController::centredFrame(QSize(450, 400), kScreen), QRect(735, 340, 450, 400));
    // A second screen, its free area below a top bar.
    EXPECT_EQ(QuickAccessWindowController::centredFrame(QSize(450, 125), QRect(1920, 32, 1280, 992)),
              QRect(2335, 466, 450, 125));
}

} // namespace
} // namespace velmora
