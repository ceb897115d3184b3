// The cascading menu's views over real panels: a click opens a top-level menu
// below its label, hovering a row opens its submenu beside it, choosing an
// item closes the whole cascade (and deletes what it showed), and the back row
// closes one level.
#include "MorphMenu/FloatingMenuManager.h"
#include "MorphMenu/FloatingMenuPanel.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>
#include <QTest>

using namespace velmora;

namespace {

const QByteArray menuQml = R"(
import QtQuick
import QtQuick.Layouts
import MorphMenu

Item {
    width: 400; height: 300
    property string chosen
    MorphMenu {
        objectName: "top"
        x: 20; y: 20
        leaveDelay: 10
        label: Component { Text { text: "Models" } }
        menu: Component {
            ColumnLayout {
                objectName: "topContent"
                spacing: 0
                MorphMenuItem { objectName: "first"; text: "First"; onTriggered: chosen = "first" }
                MorphMenu {
                    objectName: "sub"
                    Layout.fillWidth: true
                    leaveDelay: 10
                    label: Component { Text { text: "More" } }
                    menu: Component {
                        ColumnLayout {
                            spacing: 0
                            MorphMenuHeader { objectName: "header" }
                            MorphMenuItem { objectName: "deep"; text: "Deep"; onTriggered: chosen = "deep" }
                        }
                    }
                }
            }
        }
    }
}
)";

QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return item->findChild<QQuickItem *>(name);
}

QQuickItem *findIn(QQuickWindow *window, const char *name)
{
    return findItem(window->contentItem(), QString::fromLatin1(name));
}

void clickIn(QQuickWindow *window, QQuickItem *item)
{
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

} // namespace

TEST(MorphMenuQml, OpensCascadesAndClosesThem)
{
    FloatingMenuManager &manager = FloatingMenuManager::shared();
    QmlHarness h;
    ASSERT_TRUE(h.loadData(menuQml)) << h.errors().toStdString();
    h.window()->setPosition(100, 100);
    h.settle();
    auto *top = h.find<QQuickItem>("top");
    ASSERT_TRUE(top);
    const QString topId = top->property("menuId").toString();

    h.click(top);
    ASSERT_TRUE(manager.hasPanel(topId));
    EXPECT_TRUE(top->property("isPresented").toBool());
    FloatingMenuPanel *panel = manager.panel(topId);
    // The content and the backing drawn around it go with the panel.
    QPointer<QQuickItem> content = findIn(panel, "topContent");
    ASSERT_TRUE(content);
    QPointer<QQuickItem> backing = content->parentItem();
    ASSERT_NE(backing.data(), panel->contentItem()) << "the content sits on its backing";
    const QPointF labelOnScreen = top->mapToGlobal(QPointF(0, top->height()));
    EXPECT_EQ(panel->contentGeometry().topLeft(), (labelOnScreen + QPointF(0, 4)).toPoint());
    EXPECT_EQ(panel->depth(), 1);

    // The row inside the menu sees its depth and shows a chevron; hovering opens its submenu.
    auto *sub = findIn(panel, "sub");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->property("menuDepth").toInt(), 1);
    QTest::mouseMove(panel, sub->mapToScene(QPointF(sub->width() / 2, sub->height() / 2)).toPoint());
    const QString subId = sub->property("menuId").toString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return manager.hasPanel(subId); }, 2000));
    FloatingMenuPanel *subPanel = manager.panel(subId);
    EXPECT_EQ(subPanel->depth(), 2);
    EXPECT_EQ(subPanel->contentGeometry().left(), panel->contentGeometry().right() + 1 + 4);

    // The back row of the submenu closes that level only.
    auto *header = findIn(subPanel, "menuHeaderButton");
    ASSERT_TRUE(header);
    EXPECT_TRUE(findIn(subPanel, "header")->isVisible());
    clickIn(subPanel, header);
    EXPECT_FALSE(manager.hasPanel(subId));
    EXPECT_TRUE(manager.hasPanel(topId));

    // Choosing an item runs it, then closes every level.
    clickIn(panel, findIn(panel, "first"));
    EXPECT_EQ(h.root()->property("chosen").toString(), "first");
    EXPECT_FALSE(manager.hasPanel(topId));
    EXPECT_FALSE(top->property("isPresented").toBool());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(content.isNull()) << "a closed menu leaves no content behind";
    EXPECT_TRUE(backing.isNull());
}

TEST(MorphMenuQml, AClickOnTheLabelOfAnOpenMenuClosesItForGood)
{
    FloatingMenuManager &manager = FloatingMenuManager::shared();
    auto now = std::chrono::steady_clock::now();
    manager.setClock([&] { return now; });
    QmlHarness h;
    ASSERT_TRUE(h.loadData(menuQml)) << h.errors().toStdString();
    auto *top = h.find<QQuickItem>("top");
    const QString topId = top->property("menuId").toString();
    h.click(top);
    ASSERT_TRUE(manager.hasPanel(topId));
    // Press, hold well past the re-open guard, release: the menu stays closed.
    const QPoint at = top->mapToScene(QPointF(top->width() / 2, top->height() / 2)).toPoint();
    QTest::mousePress(h.window(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(manager.hasPanel(topId));
    now += std::chrono::seconds(2);
    QTest::mouseRelease(h.window(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_FALSE(manager.hasPanel(topId));
    EXPECT_FALSE(top->property("isPresented").toBool());
    // The next click opens it again.
    h.click(top);
    EXPECT_TRUE(manager.hasPanel(topId));
    manager.dismissAll();
    manager.setClock([] { return std::chrono::steady_clock::now(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
