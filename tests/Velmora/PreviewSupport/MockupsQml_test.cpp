// The mockups and menu studies answer a user's clicks as their screens
// would: popovers open beside each other and close back into their flags,
// rows say what they did on the preview's line sink, and lists, forms and
// fields change as shown.
#include "Velmora/PreviewSupport/Preview.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace velmora;

namespace {

// The path is relative to the Velmora QML module and leaves out the extension:
// "Mockups/BottomBarMockup" becomes qrc:/qt/qml/Velmora/Mockups/BottomBarMockup.qml.
QUrl mockup(const char *path)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Velmora/%1.qml").arg(QLatin1String(path)));
}

// A menu button at the top left of a window with room for its menus.
QByteArray buttonInRoom(const char *type)
{
    // The type name is pasted into the QML source, so it must be one that Velmora.Menus exports.
    // The tests find the button again by the object name "trigger".
    return QByteArray("import QtQuick\nimport Velmora.Menus\nItem { width: 700; height: 500\n    ") + type
        + " { objectName: \"trigger\"; x: 20; y: 20 }\n}\n";
}

// The visible item whose `title` (or `text`) is text, in the window or its popups.
QQuickItem *titled(QQuickItem *item, const QString &text)
{
    // Only buttons match, so a label inside a button that carries the same text is passed over and
    // the click lands on the control itself. The item is tested before its children, so the
    // outermost match wins.
    if (item->isVisible() && (item->property("title").toString() == text || item->property("text").toString() == text)
        && item->inherits("QQuickAbstractButton"))
        return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = titled(child, text))
            return found;
    return nullptr;
}

QQuickItem *titled(QmlHarness &h, const QString &text)
{
    QQuickItem *top = h.window()->contentItem();
    // Open popups are drawn in an overlay beside the content item, not under it. The search
    // therefore climbs to the topmost item first; started at the content item it would miss every
    // menu row.
    while (top->parentItem())
        top = top->parentItem();
    return titled(top, text);
}

// Every item below item with that objectName, in the order of the item tree
// (delegates are not QObject children of the view).
void named(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    // Visibility plays no part here, unlike in titled(): the tool-call test needs the hidden error
    // items as well, to see them appear.
    if (item->objectName() == name)
        out.append(item);
    for (QQuickItem *child : item->childItems())
        named(child, name, out);
}

QList<QQuickItem *> named(QQuickItem *item, const QString &name)
{
    QList<QQuickItem *> out;
    named(item, name, out);
    return out;
}

// Collects the preview's lines for as long as it lives. The sink is shared by the whole program,
// so only one of these can listen at a time.
struct LineSink {
    LineSink()
    {
        preview::Preview::setLineSink([this](const QString &line) { lines.append(line); });
    }
    // The installed function holds a pointer to this object, so it is taken out before lines is
    // destroyed; a line written later would otherwise reach a dead object.
    ~LineSink() { preview::Preview::setLineSink({}); }
    QStringList lines;
};

bool opened(QmlHarness &h, const char *name)
{
    // Looked up as a QObject because a Qt Quick popup is not an item. A popup that cannot be found
    // counts as not opened, so false covers both closed and never created.
    QObject *popup = h.find<QObject>(QLatin1String(name));
    return popup && popup->property("opened").toBool();
}

} // namespace

TEST(NestedPopover, TheSecondLevelOpensBesideTheFirstAndBothCloseIntoTheirFlags)
{
    // Declared before the harness, so it is destroyed after it and still listens while the QML
    // scene is torn down.
    LineSink sink;
    QmlHarness h;
    ASSERT_TRUE(h.loadData(buttonInRoom("PopOverPopMockup"))) << h.errors().toStdString();
    QQuickItem *trigger = h.find<QQuickItem>(QStringLiteral("trigger"));
    h.click(trigger);
    // The popover needs a frame to be laid out before its rows can be found by title and clicked
    // at their real positions.
    ASSERT_TRUE(h.waitForFrame());
    EXPECT_TRUE(opened(h, "outerPopover"));
    h.click(titled(h, QStringLiteral("More Options")));
    ASSERT_TRUE(h.waitForFrame());
    EXPECT_TRUE(opened(h, "innerPopover"));
    // Opening the second level must not dismiss the first, which is why the outer popover is
    // checked again after the inner one.
    EXPECT_TRUE(opened(h, "outerPopover"));
    h.click(titled(h, QStringLiteral("Option B")));
    // The whole list is compared, so this also shows that opening the two popovers wrote no line
    // of its own.
    EXPECT_EQ(sink.lines, QStringList{QStringLiteral("Option B clicked")});

    // One Escape for each level: the inner popover goes first, then the outer.
    h.keyClick(Qt::Key_Escape);
    h.keyClick(Qt::Key_Escape);
    ASSERT_TRUE(h.waitForFrame());
    // Closing by key has to be written back to the button's own flag, not just hide the popup; the
    // flag and the popup are checked separately.
    EXPECT_FALSE(trigger->property("showOuterPopover").toBool());
    EXPECT_FALSE(opened(h, "outerPopover"));
    // Opened again, the menu starts without its second level.
    h.click(trigger);
    ASSERT_TRUE(h.waitForFrame());
    EXPECT_TRUE(opened(h, "outerPopover"));
    EXPECT_FALSE(opened(h, "innerPopover"));
}

TEST(PopoverMenu, EveryRowSaysWhatItDid)
{
    struct Case {
        const char *submenu; // nullptr: a row of the menu itself
        const char *row;
        const char *line;
    };
    const Case cases[] = {
        {"Model", "Gemini Pro", "Gemini Pro selected"},
        {"Export", "JSON", "Export as JSON"},
        {nullptr, "Copy", "Copy tapped"},
        {nullptr, "Settings", "Settings tapped"},
        {nullptr, "Help", "Help tapped"},
    };
    // Each row gets a fresh sink and scene, so no open menu or earlier line carries over. For
    // "JSON" the clicks are the trigger, then "Export", then "JSON", and the only line is "Export
    // as JSON".
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        LineSink sink;
        QmlHarness h;
        ASSERT_TRUE(h.loadData(buttonInRoom("PopoverMenuMockup"))) << h.errors().toStdString();
        h.click(h.find<QQuickItem>(QStringLiteral("trigger")));
        ASSERT_TRUE(h.waitForFrame());
        if (c.submenu) {
            h.click(titled(h, QLatin1String(c.submenu)));
            ASSERT_TRUE(h.waitForFrame());
        }
        QQuickItem *row = titled(h, QLatin1String(c.row));
        ASSERT_NE(row, nullptr);
        h.click(row);
        EXPECT_EQ(sink.lines, QStringList{QLatin1String(c.line)});
    }
}

TEST(Mockups, ClicksChangeWhatTheScreenShows)
{
    {
        SCOPED_TRACE("the tool-call row opens and closes on its own");
        QmlHarness h;
        ASSERT_TRUE(h.load(mockup("Mockups/BottomBarMockup"), {}, QSize(700, 900))) << h.errors().toStdString();
        // Errors and headers are matched by index. This works because both lists follow the tree
        // order and, as asserted below, have the same length.
        const auto errors = named(h.rootItem(), QStringLiteral("toolCallError"));
        const auto headers = named(h.rootItem(), QStringLiteral("toolCallHeader"));
        // A second row is needed to show that opening the first leaves the others closed.
        ASSERT_GE(headers.size(), 2);
        ASSERT_EQ(errors.size(), headers.size());
        h.click(headers[0]);
        EXPECT_TRUE(errors[0]->isVisible());
        EXPECT_FALSE(errors[1]->isVisible());
        h.click(headers[0]);
        EXPECT_FALSE(errors[0]->isVisible());
    }
    {
        SCOPED_TRACE("the sidebar's form opens the provider and comes back");
        QmlHarness h;
        ASSERT_TRUE(h.load(mockup("Mockups/SidebarSettingsMockup"))) << h.errors().toStdString();
        h.click(h.find<QQuickItem>(QStringLiteral("openAILink")));
        EXPECT_TRUE(h.rootItem()->property("showingProvider").toBool());
        h.click(h.find<QQuickItem>(QStringLiteral("backButton")));
        EXPECT_FALSE(h.rootItem()->property("showingProvider").toBool());
    }
    {
        SCOPED_TRACE("a token button appends its token to both fields");
        QmlHarness h;
        ASSERT_TRUE(h.load(mockup("Mockups/InputAccessoryViewMockup"))) << h.errors().toStdString();
        h.click(h.find<QQuickItem>(QStringLiteral("token$text")));
        h.click(h.find<QQuickItem>(QStringLiteral("token$targetLanguage")));
        // Each token is added with a space before and after it, so two in a row leave a double
        // space: "Prompt" becomes "Prompt $text " and then "Prompt $text  $targetLanguage ".
        const QString expected = QStringLiteral("Prompt $text  $targetLanguage ");
        EXPECT_EQ(h.rootItem()->property("prompt").toString(), expected);
        EXPECT_EQ(h.find<QQuickItem>(QStringLiteral("singleLineField"))->property("text").toString(), expected);
    }
    {
        SCOPED_TRACE("Add and Grow change the anchored list");
        QmlHarness h;
        ASSERT_TRUE(h.load(mockup("Playgrounds/DefaultScrollAnchorMockup"))) << h.errors().toStdString();
        QObject *items = h.rootItem()->property("items").value<QObject *>();
        for (int i = 0; i < 3; ++i)
            h.click(h.find<QQuickItem>(QStringLiteral("addButton")));
        // Three clicks lead to eight items, so the list starts with five. Ids count from 0, which
        // makes 7 the id of the last item and 8 the next one to hand out.
        EXPECT_EQ(items->property("nextId").toInt(), 8);
        EXPECT_EQ(items->property("count").toInt(), 8);
        h.click(h.find<QQuickItem>(QStringLiteral("growButton")));
        auto *model = qobject_cast<QAbstractItemModel *>(items);
        ASSERT_NE(model, nullptr);
        const QModelIndex last = model->index(7, 0);
        // Role numbers are the model's own affair, so the role is looked up by its name. Row 7 is
        // the last one, and Grow is expected to have set the height of that row.
        EXPECT_EQ(model->data(last, model->roleNames().key("itemId")).toInt(), 7);
        EXPECT_EQ(model->data(last, model->roleNames().key("itemHeight")).toReal(), 150);
    }
}
