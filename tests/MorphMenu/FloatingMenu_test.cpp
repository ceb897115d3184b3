// The floating menu's machinery: placement on the screen, the re-open guard,
// dismissal by outside click, Escape and deactivation, and the cascade.
#include "MorphMenu/FloatingMenuManager.h"
#include "MorphMenu/FloatingMenuPanel.h"
#include "MorphMenu/FloatingMenuPlacement.h"
#include "MorphMenu/OptionallyTransformed.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

using namespace velmora;
using namespace std::chrono_literals;

TEST(FloatingMenuPlacement, HangsBelowTheLabelOrBesideTheRow)
{
    const QRectF screen(0, 0, 1920, 1080);
    // A label at (100, 500) 80 x 24 with a 200 x 150 menu: 4 points below it.
    EXPECT_EQ(FloatingMenuPlacement::place({100, 500, 80, 24}, {200, 150}, false, screen), QRectF(100, 528, 200, 150));
    // A row at (300, 400) 180 x 32 with a 160 x 90 submenu: 4 points right of it, tops level.
    EXPECT_EQ(FloatingMenuPlacement::place({300, 400, 180, 32}, {160, 90}, true, screen), QRectF(484, 400, 160, 90));
    // Without a known screen the formulas stand as they are.
    EXPECT_EQ(FloatingMenuPlacement::place({1900, 1070, 20, 10}, {200, 150}, false, {}), QRectF(1900, 1084, 200, 150));
}

TEST(FloatingMenuPlacement, FlipsAndClampsAtScreenEdges)
{
    const QRectF screen(0, 30, 1920, 1050); // a panel bar above
    struct Row {
        QRectF anchor;
        QSizeF size;
        bool submenu;
        QRectF expected;
    };
    const Row rows[] = {
        // Near the bottom: the menu opens above its label.
        {{100, 1000, 80, 24}, {200, 150}, false, {100, 846, 200, 150}},
        // Near the right edge: moved left to stay on the screen, still below.
        {{1850, 500, 60, 24}, {200, 150}, false, {1720, 528, 200, 150}},
        // Taller than the room both above and below: kept inside, top first.
        {{100, 600, 80, 24}, {200, 1200}, false, {100, 30, 200, 1200}},
        // Submenu near the right edge: opens to the left of its row.
        {{1700, 400, 180, 32}, {160, 90}, true, {1536, 400, 160, 90}},
        // Submenu near the bottom: lifted so that its bottom stays on the screen.
        {{300, 1040, 180, 32}, {160, 90}, true, {484, 990, 160, 90}},
        // A label partly off the left edge: the menu starts at the screen's edge.
        {{-40, 300, 80, 24}, {200, 150}, false, {0, 328, 200, 150}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(FloatingMenuPlacement::place(row.anchor, row.size, row.submenu, screen), row.expected)
            << row.anchor.x() << "," << row.anchor.y();
}

TEST(OptionallyTransformed, YieldsTheReplacementOrTheValue)
{
    int calls = 0;
    auto kept = optionallyTransformed(5, [&](const int &) -> std::optional<std::string> {
        ++calls;
        return std::nullopt;
    });
    ASSERT_EQ(kept.index(), 1u);
    EXPECT_EQ(std::get<1>(kept), 5);
    auto replaced = optionallyTransformed(5, [&](const int &v) -> std::optional<std::string> {
        ++calls;
        return std::to_string(v * 2);
    });
    ASSERT_EQ(replaced.index(), 0u);
    EXPECT_EQ(std::get<0>(replaced), "10");
    EXPECT_EQ(calls, 2);
}

namespace {

class FloatingMenuManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manager lives for the process: each test starts far past the
        // guards of earlier tests.
        static auto start = std::chrono::steady_clock::now();
        start += 1h;
        now = start;
        manager.setClock([this] { return now; });
        host.setGeometry(0, 0, 600, 400);
        host.show();
        host.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    }
    void TearDown() override
    {
        manager.dismissAll();
        manager.setClock([] { return std::chrono::steady_clock::now(); });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QQuickItem *content(qreal w = 120, qreal h = 80)
    {
        auto *item = new QQuickItem;
        item->setSize({w, h});
        return item;
    }
    bool open(const QString &id, const QString &parent = {}, QRectF anchor = {50, 50, 80, 24})
    {
        return manager.show(id, parent, anchor, content(), [this, id] { dismissed.append(id); });
    }
    void pressAt(QWindow *window, QPoint local, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(window, button, Qt::NoModifier, local);
        QTest::mouseRelease(window, button, Qt::NoModifier, local);
    }

    FloatingMenuManager &manager = FloatingMenuManager::shared();
    std::chrono::steady_clock::time_point now;
    QQuickWindow host;
    QStringList dismissed;
};

} // namespace

TEST_F(FloatingMenuManagerTest, OpensOnePanelPerMenuAndGuardsAgainstReopening)
{
    ASSERT_TRUE(open("a"));
    FloatingMenuPanel *panel = manager.panel("a");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(panel->flags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(panel->contentGeometry(), QRect(50, 78, 120, 80));
    EXPECT_EQ(panel->depth(), 1);

    // Showing again replaces the panel silently: no dismissal, no guard.
    ASSERT_TRUE(open("a"));
    EXPECT_TRUE(dismissed.isEmpty());
    EXPECT_EQ(manager.panels().size(), 1);

    manager.dismiss("a");
    EXPECT_EQ(dismissed, QStringList{"a"});
    EXPECT_FALSE(manager.hasPanel("a"));
    now += 50ms;
    EXPECT_FALSE(open("a"));
    EXPECT_TRUE(open("b")); // another menu is never blocked
    now += 50ms;
    EXPECT_TRUE(open("a"));
    manager.dismiss("nothing"); // no effect
    EXPECT_FALSE(manager.isMouseInsidePanel("nothing"));
}

TEST_F(FloatingMenuManagerTest, OutsideClicksDismissButClicksInsideASubmenuKeepTheCascade)
{
    ASSERT_TRUE(open("top"));
    const QRect top = manager.panel("top")->contentGeometry();
    ASSERT_TRUE(open("sub", "top", QRectF(top.left(), top.top() + 10, top.width(), 30)));
    FloatingMenuPanel *sub = manager.panel("sub");
    EXPECT_EQ(sub->depth(), 2);
    EXPECT_EQ(sub->contentGeometry().topLeft(), QPoint(top.right() + 1 + 4, top.top() + 10));

    // A click inside the submenu is outside its parent's panel, yet the parent stays.
    pressAt(sub, sub->mapFromGlobal(sub->contentGeometry().center()));
    EXPECT_TRUE(manager.hasPanel("top"));
    EXPECT_TRUE(manager.hasPanel("sub"));
    // A click inside the top menu dismisses only the submenu.
    FloatingMenuPanel *topPanel = manager.panel("top");
    pressAt(topPanel, topPanel->mapFromGlobal(top.center()));
    EXPECT_EQ(dismissed, QStringList{"sub"});
    EXPECT_TRUE(manager.hasPanel("top"));
    // A right click in the window dismisses the rest.
    pressAt(&host, {500, 350}, Qt::RightButton);
    EXPECT_EQ(dismissed, (QStringList{"sub", "top"}));
}

TEST_F(FloatingMenuManagerTest, APressThatDismissesAMenuIsRememberedForItsLabel)
{
    ASSERT_TRUE(open("a"));
    QTest::mousePress(&host, Qt::LeftButton, Qt::NoModifier, {60, 60}); // on the label, outside the panel
    const int serial = manager.pressSerial();
    EXPECT_TRUE(manager.dismissedByPress("a", serial));
    // The button is held long past the guard: the click still must not re-open.
    now += 2s;
    QTest::mouseRelease(&host, Qt::LeftButton, Qt::NoModifier, {60, 60});
    EXPECT_TRUE(manager.dismissedByPress("a", serial));
    QTest::mouseClick(&host, Qt::LeftButton, Qt::NoModifier, {60, 60});
    EXPECT_FALSE(manager.dismissedByPress("a", manager.pressSerial()));
}

TEST_F(FloatingMenuManagerTest, EscapeDismissesEveryMenuAndIsSwallowed)
{
    struct KeySpy : QQuickItem {
        int presses = 0;
        void keyPressEvent(QKeyEvent *) override { ++presses; }
    };
    auto *spy = new KeySpy;
    spy->setParentItem(host.contentItem());
    spy->setFocus(true);
    spy->forceActiveFocus();

    ASSERT_TRUE(open("a"));
    ASSERT_TRUE(open("b", "a"));
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_EQ(dismissed.size(), 2);
    EXPECT_TRUE(manager.panels().isEmpty());
    EXPECT_EQ(spy->presses, 0);
    // With every menu closed, Escape reaches the views again.
    // (The offscreen platform activates every window it shows; on the desktop
    // the panels never take the focus.)
    host.requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    QTest::keyClick(&host, Qt::Key_Escape);
    EXPECT_EQ(spy->presses, 1);
    delete spy;
}

TEST_F(FloatingMenuManagerTest, DeactivationDismissesEverything)
{
    manager.dismissAll(); // nothing open: nothing happens
    EXPECT_TRUE(dismissed.isEmpty());
    ASSERT_TRUE(open("a"));
    ASSERT_TRUE(open("b"));
    manager.applicationDeactivated();
    EXPECT_EQ(dismissed.size(), 2);
    EXPECT_TRUE(manager.panels().isEmpty());
}
