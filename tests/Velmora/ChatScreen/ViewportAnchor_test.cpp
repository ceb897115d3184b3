// The viewport anchor on a real ListView offscreen: rows above the view that
// change their height, and rows inserted above while the view is at its top,
// leave the row at the top of the view where it was; without the anchor the
// list moves it (which shows the cases reach the fault).

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QQuickItem>

namespace {

const QByteArray kList = R"(
import QtQuick
import Velmora.ChatScreen
Item {
    width: 400
    height: 300
    property alias active: anchor.active
    ListView {
        id: list
        objectName: "list"
        anchors.fill: parent
        cacheBuffer: 600
        model: ListModel { id: rows }
        delegate: Rectangle {
            required property string messageId
            required property int size
            width: list.width
            height: size
        }
    }
    ViewportAnchor { id: anchor; view: list; active: true }
    function resize(row, by) { rows.setProperty(row, "size", rows.get(row).size + by) }
    function insertAtTop(count) {
        for (let i = 0; i < count; ++i)
            rows.insert(0, {messageId: "new" + i, size: 70})
    }
    function insertThenGrow(count, by) {
        insertAtTop(count)
        list.forceLayout()
        resize(count - 1, by)
    }
    function insertThenGrowLater(count, by) {
        insertAtTop(count)
        Qt.callLater(resize, count - 1, by)
    }
    Component.onCompleted: {
        for (let i = 0; i < 40; ++i)
            rows.append({messageId: "m" + i, size: 50})
    }
}
)";

struct Case {
    const char *name;
    qreal startY;      // where the view is scrolled to first
    const char *call;  // what changes above the view
    int argument1;
    int argument2;
};

class ViewportAnchorTest : public testing::TestWithParam<Case> {};

TEST_P(ViewportAnchorTest, TheTopRowStaysWhereItWas)
{
    const Case &c = GetParam();
    // Scrolled again after the anchor chose its row: within that row, and
    // past it (another row at the top).
    for (const auto &[active, scroll] : {std::pair{true, 0}, std::pair{true, 20}, std::pair{true, 70},
                                        std::pair{false, 0}}) {
        QmlHarness h;
        ASSERT_TRUE(h.loadData(kList, {}, QSize(400, 300))) << h.errors().toStdString();
        h.root()->setProperty("active", active);
        auto *list = h.find<QQuickItem>("list");
        ASSERT_NE(list, nullptr);
        list->setProperty("contentY", c.startY);
        h.grab();
        auto top = [&] {
            int index = -1;
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, list->width() / 2),
                                      Q_ARG(qreal, list->property("contentY").toReal() + 1));
            QQuickItem *row = nullptr;
            QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, row), Q_ARG(int, index));
            return std::make_pair(row ? row->property("messageId").toString() : QString(),
                                  row ? row->y() - list->property("contentY").toReal() : 0.0);
        };
        // Re-chosen after the scroll: the anchor holds whatever the user scrolled to.
        h.root()->setProperty("active", false);
        h.root()->setProperty("active", active);
        if (scroll != 0) {
            list->setProperty("contentY", list->property("contentY").toReal() + scroll);
            h.grab();
        }
        const auto before = top();
        ASSERT_FALSE(before.first.isEmpty());
        if (c.argument2 == 0)
            QMetaObject::invokeMethod(h.root(), c.call, Q_ARG(QVariant, c.argument1));
        else
            QMetaObject::invokeMethod(h.root(), c.call, Q_ARG(QVariant, c.argument1), Q_ARG(QVariant, c.argument2));
        // A frame: the list lays its rows out in the polish pass before it is drawn.
        h.grab();
        if (active)
            EXPECT_EQ(top(), before) << c.name << ", scrolled by " << scroll;
        else
            EXPECT_NE(top(), before) << c.name << ": without the anchor the list moves the top row";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ViewportAnchorTest,
    testing::Values(Case{"a row above the view grows", 760, "resize", 10, 40},
                    Case{"a row above the view shrinks", 760, "resize", 10, -30},
                    Case{"rows come in above the top row at the top of the list", 0, "insertAtTop", 3, 0},
                    Case{"rows come in at the top, then one grows", 0, "insertThenGrow", 2, 40},
                    Case{"rows come in at the top, then one grows later", 0, "insertThenGrowLater", 2, 40}),
    [](const testing::TestParamInfo<Case> &info) { return std::to_string(info.index); });

} // namespace
