// Windows that want a frame in the same turn of the event loop take turns
// once the turn's frames have taken their budget: the others draw at the
// next turn, and none is left out.
#include "Velmora/Shell/FramePacer.h"

#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

using namespace velmora;

namespace {

// Its every frame takes 30 ms (as a window of long replies drawn in software).
class SlowItem : public QQuickItem {
public:
    explicit SlowItem(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

protected:
    QSGNode *updatePaintNode(QSGNode *node, UpdatePaintNodeData *) override
    {
        QThread::msleep(30);
        auto *rect = node ? static_cast<QSGSimpleRectNode *>(node) : new QSGSimpleRectNode;
        rect->setRect(boundingRect());
        rect->setColor(Qt::gray);
        return rect;
    }
};

struct Window {
    Window()
    {
        window.resize(100, 100);
        item = new SlowItem(window.contentItem());
        item->setSize(QSizeF(100, 100));
        window.show();
    }
    QQuickWindow window;
    SlowItem *item;
};

} // namespace

TEST(FramePacer, WindowsPastTheTurnsBudgetDrawAtTheNextTurn)
{
    const QmlHarness softwareRenderer; // its scene graph draws in software, as under a desktop with no GPU
    FramePacer pacer(std::chrono::milliseconds(20));
    Window a;
    Window b;
    pacer.watch(&a.window);
    pacer.watch(&b.window);
    QSignalSpy drawnA(&a.window, &QQuickWindow::frameSwapped);
    QSignalSpy drawnB(&b.window, &QQuickWindow::frameSwapped);
    ASSERT_TRUE(drawnA.wait(5000));
    if (drawnB.isEmpty()) {
        ASSERT_TRUE(drawnB.wait(5000));
    }
    QCoreApplication::processEvents();
    drawnA.clear();
    drawnB.clear();

    // Both ask for a frame in one turn: the first draws (30 ms), the second waits.
    a.item->update();
    b.item->update();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(&a.window, &request);
    QCoreApplication::sendEvent(&b.window, &request);
    EXPECT_EQ(drawnA.size(), 1);
    EXPECT_EQ(drawnB.size(), 0);
    ASSERT_TRUE(drawnB.wait(5000)) << "the window that waited draws at a later turn";
    EXPECT_EQ(drawnA.size(), 1);

    // The platform's own requests, due in the same turn: the window put off
    // asks again itself (its scene waits for the frame it asked for, and
    // would ask for no other), and both draw.
    QCoreApplication::processEvents();
    drawnA.clear();
    drawnB.clear();
    a.item->update();
    b.item->update();
    QThread::msleep(50);
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::spinUntil([&] { return !drawnA.isEmpty() && !drawnB.isEmpty(); }))
        << "drawn: " << drawnA.size() << " and " << drawnB.size();
}
