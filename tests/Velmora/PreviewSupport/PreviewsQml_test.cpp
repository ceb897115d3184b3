// The feature tour and its moving pages as a user meets them: the dots and
// arrow keys turn the pages, the last Continue closes only the tour, and the
// moving pages stop their timers when they leave the screen.
#include "Velmora/Sheets/GlobalSheet.h"
#include "Velmora/Tour/ShortcutGuide.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace velmora;

namespace {

const QUrl kTour(QStringLiteral("qrc:/qt/qml/Velmora/Tour/IntroductionScreen.qml"));

int tourPage(QmlHarness &h)
{
    return h.find<QQuickItem>(QStringLiteral("tourPages"))->property("currentIndex").toInt() + 1;
}

// The dot that stands out; 0 when none does.
int highlightedDot(QmlHarness &h)
{
    int found = 0;
    for (int dot = 1; dot <= 5; ++dot)
        if (h.find<QQuickItem>(QStringLiteral("tourDot%1").arg(dot))->property("current").toBool())
            found = found ? -1 : dot;
    return found;
}

} // namespace

TEST(FeatureTour, DotsAndArrowKeysTurnThePagesAndTheDotsFollow)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(kTour)) << h.errors().toStdString();
    EXPECT_EQ(tourPage(h), 1);
    EXPECT_EQ(highlightedDot(h), 1);

    h.click(h.find<QQuickItem>(QStringLiteral("tourDot4")));
    EXPECT_EQ(tourPage(h), 4);
    EXPECT_EQ(highlightedDot(h), 4);
    h.rootItem()->forceActiveFocus();
    h.keyClick(Qt::Key_Right);
    h.keyClick(Qt::Key_Right);
    EXPECT_EQ(tourPage(h), 5);
    h.keyClick(Qt::Key_Left);
    EXPECT_EQ(tourPage(h), 4);

    struct Case {
        int selected;
        int dot;
    };
    for (const Case c : {Case{1, 1}, Case{5, 5}, Case{0, 0}, Case{6, 0}}) {
        h.rootItem()->setProperty("selectedTab", c.selected);
        EXPECT_EQ(highlightedDot(h), c.dot) << c.selected;
    }

    // A new tour starts over.
    ASSERT_TRUE(h.load(kTour));
    EXPECT_EQ(tourPage(h), 1);
}

TEST(FeatureTour, ContinueOnTheLastPageClosesTheTourAndNoOtherSheet)
{
    GlobalSheet &sheet = GlobalSheet::shared();
    sheet.show(GlobalSheet::Welcome); // another window's sheet
    QmlHarness h;
    ASSERT_TRUE(h.load(kTour)) << h.errors().toStdString();
    QSignalSpy finished(h.rootItem(), SIGNAL(finished()));
    h.rootItem()->setProperty("selectedTab", 5);
    auto *continueButton = h.find<QQuickItem>(QStringLiteral("welcomeContinue"));
    ASSERT_NE(continueButton, nullptr);
    h.click(continueButton);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(sheet.currentKind(), GlobalSheet::Welcome);
    sheet.dismiss();
}

TEST(FeatureTour, OnlyThePageInViewRunsItsTimers)
{
    QmlHarness h;
    ASSERT_TRUE(h.load(kTour)) << h.errors().toStdString();
    const auto pages = h.find<QQuickItem>(QStringLiteral("tourPages"))->childItems();
    ASSERT_EQ(pages.size(), 5);
    QObject *marquee = pages[0]->findChild<QObject *>(QStringLiteral("marqueeTimer"));
    QObject *otherMarquee = pages[1]->findChild<QObject *>(QStringLiteral("marqueeTimer"));
    QObject *typing = pages[2]->findChild<QObject *>(QStringLiteral("typingTimer"));
    ASSERT_TRUE(marquee && otherMarquee && typing);
    struct Case {
        int page;
        bool marqueeRuns;
        bool otherMarqueeRuns;
        bool typingRuns;
    };
    for (const Case c : {Case{1, true, false, false}, Case{2, false, true, false}, Case{3, false, false, true},
                         Case{4, false, false, false}, Case{1, true, false, false}}) {
        h.rootItem()->setProperty("selectedTab", c.page);
        QCoreApplication::processEvents();
        SCOPED_TRACE(c.page);
        EXPECT_EQ(marquee->property("running").toBool(), c.marqueeRuns);
        EXPECT_EQ(otherMarquee->property("running").toBool(), c.otherMarqueeRuns);
        EXPECT_EQ(typing->property("running").toBool(), c.typingRuns);
    }
    // Out of view entirely (the window hidden): nothing runs.
    h.window()->hide();
    QCoreApplication::processEvents();
    EXPECT_FALSE(marquee->property("running").toBool());
    EXPECT_FALSE(typing->property("running").toBool());
}

TEST(Marquee, ARowLoopsOverItsOwnWidthWithoutAJump)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Tour
        MarqueeRow { texts: ["gpt-4", "a much longer model name", "x"] }
    )")) << h.errors().toStdString();
    QQuickItem *row = h.rootItem()->childItems().at(0);
    const qreal loop = h.rootItem()->property("loopWidth").toReal();
    // One copy and its gap: the labels are measured, not a fixed guess.
    EXPECT_GT(loop, 200);
    auto xAt = [&](int offset) {
        h.rootItem()->setProperty("offset", offset);
        return row->x();
    };
    // Offsets are whole points, so the loop closes within one.
    const int round = int(std::ceil(loop));
    EXPECT_NEAR(xAt(round), xAt(0), 1.0);
    EXPECT_NEAR(xAt(round + 7), xAt(7), 1.0);
    EXPECT_LT(xAt(round - 2), xAt(0) - loop + 3);
}

// The desktop-shortcut guide: the command shown is the one copied, the button
// says so, and Cancel is the way out.
TEST(ShortcutGuideScreen, CopiesTheCommandItShowsAndCancels)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import Velmora.Tour
        ShortcutSupportScreen {
            width: 520; height: 640
            title: "Work"
            prompt: "Fix the \"grammar\" & tone"
            property int dismissals: 0
            onDismissed: dismissals++
        })"))
        << h.errors().toStdString();
    const QString command = tour::ShortcutGuide::command(QStringLiteral("Fix the \"grammar\" & tone"));
    EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("commandText"))->property("text").toString(), command);
    QGuiApplication::clipboard()->clear();
    auto *copy = h.find<QQuickItem>(QStringLiteral("copyCommandButton"));
    h.click(copy);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), command);
    EXPECT_TRUE(copy->property("copied").toBool());
    h.click(h.find<QQuickItem>(QStringLiteral("cancelButton")));
    EXPECT_EQ(h.root()->property("dismissals").toInt(), 1);
}
