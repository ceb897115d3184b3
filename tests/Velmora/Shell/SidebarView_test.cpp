// The real sidebar QML offscreen over a store of many conversations: the
// virtualised list shows the right rows in order, collapsing a section takes
// its rows out of the view, and a row's context menu acts on its conversation.
#include "ShellFixture.h"

#include "Velmora/Shell/ConversationRowsModel.h"

#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QQuickItem>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace velmora;

namespace {

const QByteArray kSidebar = R"(
import QtQuick
import Velmora.Theme
import Velmora.Shell
Item {
    id: page
    required property SidebarModel sidebarModel
    required property RootViewModel rootViewModel
    Sidebar {
        anchors.fill: parent
        appTheme: AppTheme { dark: Theme.dark }
        model: page.sidebarModel
        rootModel: page.rootViewModel
    }
})";

template<class Condition>
bool eventually(QmlHarness &h, Condition condition)
{
    return test::spinUntil([&] {
        h.settle();
        return bool(condition());
    });
}

void collect(QQuickItem *item, const std::function<bool(QQuickItem *)> &wanted, QList<QQuickItem *> &found)
{
    for (QQuickItem *child : item->childItems()) {
        if (wanted(child))
            found << child;
        collect(child, wanted, found);
    }
}

bool isRow(const QQuickItem *item)
{
    const QString name = item->objectName();
    return name.startsWith(QLatin1String("fixedRow")) || name.endsWith(QLatin1String("Section"))
        || name.contains(u':');
}

// The rows of the list's content, top to bottom: "fixed:New Chat",
// "recentSection", "recent:Chat 03"... Only rows at least partly within the
// view with `inView`; rows on their way out (fading) do not count.
QStringList rowsOf(QQuickItem *list, bool inView = true)
{
    auto *content = list->property("contentItem").value<QQuickItem *>();
    const double top = list->property("contentY").toDouble();
    const double bottom = top + list->height();
    QList<QQuickItem *> rows;
    collect(content, [&](QQuickItem *item) {
        return isRow(item) && item->isVisible() && item->opacity() > 0.99
            && (!inView || (item->y() + item->height() > top && item->y() < bottom));
    }, rows);
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    QStringList names;
    for (QQuickItem *row : rows) {
        const QString name = row->objectName();
        if (name.endsWith(QLatin1String("Section")))
            names << name;
        else if (name.startsWith(QLatin1String("fixedRow")))
            names << QStringLiteral("fixed:") + row->property("title").toString();
        else // "recentRow:<id>" becomes "recent:<title>"
            names << name.section(u':', 0, 0).chopped(3) + u':' + row->property("title").toString();
    }
    return names;
}

// Whether the rows in view sit one below the other, 2 apart: no row is
// still sliding or fading.
bool settled(QQuickItem *list)
{
    auto *content = list->property("contentItem").value<QQuickItem *>();
    const double top = list->property("contentY").toDouble();
    QList<QQuickItem *> rows;
    collect(content, [&](QQuickItem *item) {
        return isRow(item) && item->isVisible() && item->y() + item->height() > top && item->y() < top + list->height();
    }, rows);
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i]->opacity() < 1)
            return false;
        if (i > 0 && !qFuzzyCompare(rows[i]->y(), rows[i - 1]->y() + rows[i - 1]->height() + 2))
            return false;
    }
    return true;
}

// A row in view by its objectName or title (a view may keep released delegates a moment).
QQuickItem *rowNamed(QQuickItem *list, const QString &name)
{
    const double top = list->property("contentY").toDouble();
    QList<QQuickItem *> rows;
    collect(list, [&](QQuickItem *item) {
        return isRow(item) && (item->objectName() == name || item->property("title").toString() == name)
            && item->isVisible() && item->y() + item->height() > top && item->y() < top + list->height();
    }, rows);
    return rows.value(0);
}

class SidebarViewTest : public ::testing::Test {
protected:
    test::ShellFixture f;
    std::unique_ptr<RootViewModel> root = f.makeRoot();
    std::unique_ptr<SidebarModel> sidebar;
    QmlHarness h;
    QQuickItem *list = nullptr;

    void SetUp() override
    {
        f.conversation(QStringLiteral("Prompt"), 5, false, false, QStringLiteral("Be brief."));
        for (int i = 0; i < 60; ++i)
            f.conversation(QStringLiteral("Chat %1").arg(i, 2, 10, QLatin1Char('0')), 10 + i);
        f.conversation(QStringLiteral("Old A"), 100, false, true);
        f.conversation(QStringLiteral("Old B"), 200, false, true);
        sidebar = f.makeSidebar(root.get());
        ASSERT_TRUE(h.loadData(kSidebar,
                               {{QStringLiteral("sidebarModel"), QVariant::fromValue<QObject *>(sidebar.get())},
                                {QStringLiteral("rootViewModel"), QVariant::fromValue<QObject *>(root.get())}},
                               QSize(240, 640)))
            << h.errors().toStdString();
        h.settle();
        list = h.find<QQuickItem>(QStringLiteral("sidebarList"));
        ASSERT_NE(list, nullptr);
    }
};

} // namespace

TEST_F(SidebarViewTest, ShowsTheFlatListAndCollapsesSections)
{
    // The top of the list: the entries, the Prompts section, then the newest chats.
    const QStringList top = rowsOf(list);
    ASSERT_GE(top.size(), 12);
    EXPECT_EQ(top.mid(0, 10), (QStringList{"fixed:New Chat", "fixed:Translation", "fixed:Image Generation",
                                          "fixed:Casual Chat", "promptsSection", "prompt:Prompt", "recentSection",
                                          "recent:Prompt", "recent:Chat 00", "recent:Chat 01"}));
    // Only the rows in sight and a margin have delegates, not all 61 recent chats.
    EXPECT_LT(rowsOf(list, false).size(), 40);

    // Collapsing Recent chats: its rows leave, Archived chats (collapsed) follows Prompts.
    h.click(rowNamed(list, QStringLiteral("recentSection")));
    EXPECT_FALSE(sidebar->toggleHistory());
    // The rows fade out and the headers below slide up.
    const QStringList collapsed{"promptsSection", "prompt:Prompt", "recentSection", "archivedSection"};
    EXPECT_TRUE(eventually(h, [&] { return settled(list) && rowsOf(list).mid(4) == collapsed; }))
        << rowsOf(list).join(u',').toStdString();

    // Expanding Archived chats brings its rows in below its header.
    h.click(rowNamed(list, QStringLiteral("archivedSection")));
    EXPECT_TRUE(sidebar->toggleArchived());
    const QStringList archive{"archivedSection", "archived:Old A", "archived:Old B"};
    EXPECT_TRUE(eventually(h, [&] { return settled(list) && rowsOf(list).mid(7) == archive; })) << rowsOf(list).join(u',').toStdString();

    // Far down the long list once it is open again: the oldest chats, then the archive.
    h.click(rowNamed(list, QStringLiteral("recentSection")));
    EXPECT_TRUE(sidebar->toggleHistory());
    ASSERT_TRUE(eventually(h, [&] { return settled(list); }));
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    const QStringList end{"recent:Chat 58", "recent:Chat 59", "archivedSection", "archived:Old A", "archived:Old B"};
    EXPECT_TRUE(eventually(h, [&] { return settled(list) && rowsOf(list).mid(rowsOf(list).size() - 5) == end; }))
        << rowsOf(list).join(u',').toStdString();
}

TEST_F(SidebarViewTest, RowsSelectAndTheirMenusAct)
{
    // A click opens the row's chat and marks it.
    QQuickItem *chat = rowNamed(list, QStringLiteral("Chat 01"));
    ASSERT_NE(chat, nullptr);
    h.click(chat);
    EXPECT_EQ(root->sceneKind(), RootViewModel::Chat);
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Chat 01"));
    EXPECT_TRUE(chat->property("active").toBool());

    // The highlight marks the active row and the one pointed at, and no other.
    const auto highlighted = [](QQuickItem *row) {
        for (QQuickItem *child : row->childItems())
            if (child->inherits("QQuickRectangle"))
                return child->property("color").value<QColor>().alpha() > 0;
        return false;
    };
    QQuickItem *other = rowNamed(list, QStringLiteral("Chat 03"));
    QQuickItem *pointed = rowNamed(list, QStringLiteral("Chat 05"));
    ASSERT_TRUE(other && pointed);
    h.hover(pointed);
    EXPECT_TRUE(eventually(h, [&] { return highlighted(pointed); })) << "pointed at";
    EXPECT_TRUE(highlighted(chat)) << "active, not pointed at";
    EXPECT_FALSE(highlighted(other));

    // No menu exists before the first right-click.
    EXPECT_EQ(h.find<QObject>(QStringLiteral("conversationMenu")), nullptr);
    h.click(chat, Qt::RightButton);
    auto *menu = h.find<QObject>(QStringLiteral("conversationMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(eventually(h, [&] { return menu->property("opened").toBool(); }));
    QList<QQuickItem *> items;
    QQuickItem *content = h.window()->contentItem();
    collect(content->parentItem() ? content->parentItem() : content, [](QQuickItem *item) {
        return item->inherits("QQuickMenuItem") && item->property("text").toString() == QLatin1String("Archive");
    }, items);
    ASSERT_EQ(items.size(), 1);
    h.click(items.first());

    // Archived: the row leaves Recent chats; the archive (collapsed) does not show it.
    ASSERT_TRUE(eventually(h, [&] { return settled(list) && !rowsOf(list, false).contains(QStringLiteral("recent:Chat 01")); }))
        << "settled " << settled(list) << ", archived " << sidebar->archivedRows().count() << ": "
        << rowsOf(list, false).join(u',').toStdString();
    EXPECT_TRUE(rowsOf(list).contains(QStringLiteral("recent:Chat 02")));
    EXPECT_EQ(sidebar->archivedRows().count(), 3);
}

// From the keyboard a row's menu opens by the menu key and by Shift+F10, as
// a right-click opens it; F10 alone opens nothing.
TEST_F(SidebarViewTest, TheMenuKeyAndShiftF10OpenARowsMenu)
{
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool opens;
    };
    // F10 alone first: while no menu was ever asked for, none exists.
    for (const Press press : {Press{Qt::Key_F10, Qt::NoModifier, false}, Press{Qt::Key_Menu, Qt::NoModifier, true},
                              Press{Qt::Key_F10, Qt::ShiftModifier, true}}) {
        SCOPED_TRACE(QKeySequence(press.key | press.modifiers).toString().toStdString());
        QQuickItem *chat = rowNamed(list, QStringLiteral("Chat 01"));
        ASSERT_NE(chat, nullptr);
        chat->forceActiveFocus(Qt::TabFocusReason);
        h.keyClick(press.key, press.modifiers);
        auto *menu = h.find<QObject>(QStringLiteral("conversationMenu"));
        if (!press.opens) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(eventually(h, [&] { return menu->property("opened").toBool(); }));
        QMetaObject::invokeMethod(menu, "close");
        ASSERT_TRUE(eventually(h, [&] { return !menu->property("opened").toBool(); }));
    }
}

// The usage indicator: a wedge filled clockwise from 12 o'clock in the
// caller's colour, 3 points inside the view's edge, within a 1 point circle
// 1 point inside the edge. Drawn at 100 by 100 points: the wedge's radius is
// 47, the circle's 49.
TEST(ArcProgress, FillsAWedgeFromTwelveOClockInsideAThinCircle)
{
    const QByteArray qml = R"(
import QtQuick
import Velmora.Shell
Rectangle {
    property alias progress: arc.progress
    width: 100; height: 100
    color: "white"
    ArcProgress { id: arc; anchors.fill: parent; color: "black" }
})";
    struct Sample {
        const char *where;
        QPoint pixel; // of the 100 by 100 view, whose centre is (50, 50)
        bool inked;
    };
    struct Case {
        double progress;
        std::vector<Sample> samples;
    };
    const Sample outline{"outline at 9 o'clock", {1, 50}, true};
    const Sample outside{"outside the circle", {0, 0}, false};
    const Sample gap{"between the wedge and the circle", {50, 2}, false};
    const Case cases[] = {
        {0, {outline, outside, {"centre", {50, 50}, false}, {"upper right", {70, 30}, false}}},
        {0.25, {outline, outside, gap, {"upper right", {70, 30}, true}, {"by 3 o'clock, above", {90, 47}, true},
                {"by 3 o'clock, below", {90, 53}, false}, {"lower right", {70, 70}, false},
                {"upper left", {30, 30}, false}, {"outline at 6 o'clock", {50, 98}, true}}},
        {0.5, {{"upper right", {70, 30}, true}, {"lower right", {70, 70}, true}, {"lower left", {30, 70}, false},
               {"upper left", {30, 30}, false}}},
        {1, {outline, outside, gap, {"centre", {50, 50}, true}, {"upper left", {30, 30}, true},
             {"lower left", {30, 70}, true}, {"3 points in, at 12 o'clock", {49, 3}, true}}},
    };
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml, {}, QSize(100, 100))) << h.errors().toStdString();
    for (const Case &c : cases) {
        h.root()->setProperty("progress", c.progress);
        h.settle();
        QImage shot = h.grab();
        shot = shot.scaled(100, 100); // at one pixel a point
        for (const Sample &s : c.samples) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(c.progress).arg(QLatin1String(s.where)).toStdString());
            const int gray = qGray(shot.pixel(s.pixel));
            if (s.inked)
                EXPECT_LT(gray, 200);
            else
                EXPECT_GT(gray, 235);
        }
        h.saveShot(QStringLiteral("Shell-ArcProgress-%1").arg(c.progress));
    }
}

// A screen reader's Press does what a click does: on a section's header it
// folds the section, on a row it opens the row's chat, on an entry its screen.
TEST_F(SidebarViewTest, ThePressOfAScreenReaderActsAsAClick)
{
    QQuickItem *header = rowNamed(list, QStringLiteral("recentSection"));
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(h.accessiblePress(header));
    EXPECT_FALSE(sidebar->toggleHistory());
    ASSERT_TRUE(eventually(h, [&] { return settled(list) && !rowsOf(list).contains(QStringLiteral("recent:Chat 01")); }));
    ASSERT_TRUE(h.accessiblePress(rowNamed(list, QStringLiteral("recentSection"))));
    EXPECT_TRUE(sidebar->toggleHistory());
    ASSERT_TRUE(eventually(h, [&] { return settled(list) && rowsOf(list).contains(QStringLiteral("recent:Chat 01")); }));

    ASSERT_TRUE(h.accessiblePress(rowNamed(list, QStringLiteral("Chat 01"))));
    EXPECT_EQ(root->sceneKind(), RootViewModel::Chat);
    EXPECT_EQ(root->detailTitle(), QStringLiteral("Chat 01"));
    ASSERT_TRUE(h.accessiblePress(rowNamed(list, QStringLiteral("Translation"))));
    EXPECT_EQ(root->sceneKind(), RootViewModel::Translation);
}
