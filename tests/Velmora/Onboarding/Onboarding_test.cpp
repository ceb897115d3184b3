/*
 * Follows the first-run pages from the model to the finished screen. The model tests fix the page
 * order, the feature lists and the icon sizes; the QML tests then press the real buttons and
 * measure the real layout. The paged screen closes the shared sheet, so that test first shows the
 * sheet through the same shared object.
 */
#include "Velmora/Onboarding/OnboardingContent.h"
#include "Velmora/Sheets/GlobalSheet.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QTest>

#include <QQuickItem>

using namespace velmora;

TEST(OnboardingScreenModel, NextMovesForwardToTheLastPageAndStops)
{
    struct Step {
        int presses;
        OnboardingPage page;
        bool bottomBar;
    };
    // The last row presses once more than there are pages to move to and must stay on the advanced
    // page. That page is also the one without the bottom bar.
    const Step steps[] = {
        {0, OnboardingPage::welcome, true},     {1, OnboardingPage::keyboard, true},
        {2, OnboardingPage::translation, true}, {3, OnboardingPage::advanced, false},
        {4, OnboardingPage::advanced, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.presses);
        // A fresh model for each row, so that the presses count from the welcome page.
        OnboardingScreenModel model;
        for (int i = 0; i < step.presses; ++i)
            model.next();
        EXPECT_EQ(model.page(), step.page);
        EXPECT_EQ(model.showsBottomBar(), step.bottomBar);
    }
    // Both neighbours of the valid range 0 to 3 are tried and must give no page.
    for (int raw : {-1, 0, 3, 4}) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(onboardingPageFromRawValue(raw).has_value(), raw >= 0 && raw <= 3);
    }
}

TEST(OnboardingContent, FeaturesAndIconMetrics)
{
    QStringList all;
    for (const OnboardingFeatureItem &item : OnboardingFeatures::all())
        all << item.id;
    // The order is part of the check, as is the advanced list being the last three of these five.
    EXPECT_EQ(all, (QStringList{"keyboard", "translation", "mcp", "localModel", "byok"}));
    QStringList advanced;
    for (const OnboardingFeatureItem &item : OnboardingFeatures::advanced())
        advanced << item.id;
    EXPECT_EQ(advanced, (QStringList{"mcp", "localModel", "byok"}));
    // The corner radius is 0.22 of the icon's side and the symbol 0.45 of it: 44 gives 9.68 and
    // 19.8, 100 gives 22 and 45.
    EXPECT_DOUBLE_EQ(featureIconCornerRadius(44), 9.68);
    EXPECT_DOUBLE_EQ(featureIconSymbolSize(44), 19.8);
    EXPECT_DOUBLE_EQ(featureIconCornerRadius(100), 22);
    EXPECT_DOUBLE_EQ(featureIconSymbolSize(100), 45);
}

// Three Nexts reach the last page with one dot lit at each step; Continue
// there closes the sheet.
TEST(OnboardingScreen, PagesDotsAndContinue)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Onboarding/OnboardingScreen.qml")), {},
                       QSize(520, 660)))
        << h.errors().toStdString();
    GlobalSheet &sheet = GlobalSheet::shared();
    sheet.show(GlobalSheet::Onboarding);
    auto *next = h.find<QQuickItem>(QStringLiteral("onboardingNext"));
    ASSERT_NE(next, nullptr);
    // Collects every lit dot instead of stopping at the first, so that two lit at once fail the
    // comparison with a single page.
    const auto litDots = [&] {
        QList<int> lit;
        for (int i = 0; i < 4; ++i)
            if (h.find<QQuickItem>(QStringLiteral("pageDot%1").arg(i))->property("current").toBool())
                lit << i;
        return lit;
    };
    for (int page = 0; page < 3; ++page) {
        SCOPED_TRACE(page);
        // Let the page change finish before the dots are read and the button is pressed again.
        h.settle();
        EXPECT_EQ(litDots(), QList<int>{page});
        h.click(next);
    }
    h.settle();
    EXPECT_FALSE(h.find<QQuickItem>(QStringLiteral("onboardingBottomBar"))->isVisible());
    auto *advanced = h.find<QQuickItem>(QStringLiteral("onboardingPage3"));
    ASSERT_NE(advanced, nullptr);
    EXPECT_TRUE(advanced->property("current").toBool());
    // The last page fades in: Continue is pressed once it is there to press.
    auto *continueButton = h.find<QQuickItem>(QStringLiteral("onboardingContinue"));
    ASSERT_NE(continueButton, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        h.settle();
        // An item's own opacity says nothing about its ancestors', and a page fading in above the
        // button would go unnoticed. So the whole chain up to the root has to be visible and fully
        // opaque.
        for (QQuickItem *it = continueButton; it; it = it->parentItem())
            if (!it->isVisible() || it->opacity() < 1)
                return false;
        return continueButton->isEnabled();
    }, 5000));
    h.click(continueButton);
    // Closing may take a few turns of the event loop, hence a wait and not a direct check.
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.currentKind() == GlobalSheet::None; }, 5000));
}

// At a wide window the four rows keep their order, stay at most 500 wide and
// centre their icons in 40 by 40; Continue sits below them at the bottom.
TEST(WelcomeStack, RowsInOrderAtMost500WideAndContinueAtTheBottom)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Onboarding/WelcomeStack.qml")), {}, QSize(900, 700)))
        << h.errors().toStdString();
    h.settle();
    // Starts below zero so that a first row at the very top of the scene would pass too.
    qreal lastY = -1;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        auto *row = h.find<QQuickItem>(QStringLiteral("welcomeFeature%1").arg(i));
        ASSERT_NE(row, nullptr);
        // Scene coordinates make the rows comparable whatever their parents are.
        const QPointF at = row->mapToScene(QPointF());
        EXPECT_GT(at.y(), lastY);
        lastY = at.y();
        EXPECT_LE(row->width(), 500);
        auto *icon = row->findChild<QQuickItem *>(QStringLiteral("welcomeFeatureIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSizeF(40, 40));
    }
    auto *button = h.find<QQuickItem>(QStringLiteral("welcomeContinue"));
    ASSERT_NE(button, nullptr);
    // The lower edge of the button in the scene, to be compared with the window height: 700 - 32 =
    // 668, give or take one pixel.
    const qreal bottom = button->mapToScene(QPointF(0, button->height())).y();
    EXPECT_GT(button->mapToScene(QPointF()).y(), lastY);
    EXPECT_NEAR(bottom, 700 - 32, 1) << "16 of padding and 16 below the button";
}
