// The keyboard in every window: Return presses the focused button, Space and
// Return press the items that are no controls, the ring shows where the focus
// is while the keyboard drives, the focused item scrolls into sight, and a
// modal sheet takes, keeps and gives back the focus.
#include "Velmora/Theme/KeyboardFocus.h"
#include "Velmora/Theme/SheetFocus.h"

#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QTest>

using namespace velmora;

namespace {

// Looks only at the direct children of the content item and gives null when none has the name.
// Callers that use the result directly assert ringShown() first, which rules out null.
QQuickItem *ringOf(QQuickWindow *window)
{
    for (QQuickItem *child : window->contentItem()->childItems())
        if (child->objectName() == QLatin1String("focusRing"))
            return child;
    return nullptr;
}

// A window that has no ring item counts the same as one whose ring is hidden, so a false result
// does not tell the two apart.
bool ringShown(QQuickWindow *window)
{
    QQuickItem *ring = ringOf(window);
    return ring && ring->isVisible();
}

// Scene coordinates let items with different parents be compared, such as the ring under the
// content item and a row inside a scrolled list.
QRectF sceneRect(const QQuickItem *item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

// The root item counts each Return that reaches it in "defaults". That count staying 0 while
// "cancels" rises shows that the button used the key up and did not merely react to it on its way
// out.
TEST(KeyboardFocus, ReturnAndEnterPressTheFocusedButtonBeforeAnythingAroundIt)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Item {
            width: 300; height: 200
            property int cancels: 0
            property int defaults: 0
            // A dialog's Return: its default answer, unless a button has the focus.
            Keys.onReturnPressed: defaults++
            Column {
                Button { objectName: "cancel"; text: "Cancel"; onClicked: parent.parent.cancels++ }
                Button { objectName: "toggle"; text: "Bold"; checkable: true }
                TextField { objectName: "field" }
            }
        }
    )")) << h.errors().toStdString();
    auto *cancel = h.find<QQuickItem>(QStringLiteral("cancel"));
    cancel->forceActiveFocus(Qt::TabFocusReason);
    h.keyClick(Qt::Key_Return);
    // The keypad's Enter is a key code of its own and carries the keypad modifier, which must not
    // block the press as Ctrl does further down. With the Return before it, that makes 2 cancels.
    h.keyClick(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(h.root()->property("cancels").toInt(), 2);
    EXPECT_EQ(h.root()->property("defaults").toInt(), 0);

    auto *toggle = h.find<QQuickItem>(QStringLiteral("toggle"));
    toggle->forceActiveFocus(Qt::TabFocusReason);
    // The toggle starts unchecked, so Return has to turn it on and the Space after it has to turn
    // it off again. A key that did nothing, or pressed twice, would fail one of the two checks.
    h.keyClick(Qt::Key_Return);
    EXPECT_TRUE(toggle->property("checked").toBool());
    h.keyClick(Qt::Key_Space); // Space stays the button's own
    EXPECT_FALSE(toggle->property("checked").toBool());

    // Return in a field and Ctrl+Return on a button are not presses.
    h.find<QQuickItem>(QStringLiteral("field"))->forceActiveFocus();
    // The field leaves this Return to the items around it, so the root's handler runs for the
    // first time and "defaults" goes from 0 to 1.
    h.keyClick(Qt::Key_Return);
    EXPECT_EQ(h.root()->property("defaults").toInt(), 1);
    cancel->forceActiveFocus(Qt::TabFocusReason);
    // Only "cancels" is checked afterwards, still 2 from the plain presses. Whether the root sees
    // the Ctrl+Return is left open.
    h.keyClick(Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(h.root()->property("cancels").toInt(), 2);
}

// Three counters tell apart who got a key: "presses" for the accessible actions, "own" for an
// item's own key handler, and "around" for a Return that nobody inside the column took.
TEST(KeyboardFocus, SpaceAndReturnPressAnItemThatSaysItCanBePressed)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Column {
            id: root
            width: 200; height: 200
            property int presses: 0
            property int own: 0
            property int around: 0
            Keys.onReturnPressed: around++
            Rectangle {
                objectName: "row"
                width: 100; height: 30
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Row"
                Accessible.onPressAction: parent.presses++
            }
            Rectangle {
                objectName: "keen"
                width: 100; height: 30
                activeFocusOnTab: true
                Accessible.role: Accessible.Button
                Accessible.name: "Keen"
                Accessible.onPressAction: parent.presses++
                Keys.onSpacePressed: parent.own++
            }
            Rectangle {
                objectName: "plain"
                width: 100; height: 30
                activeFocusOnTab: true
            }
            // In a modal sheet, which takes every key its items leave.
            Popup {
                id: sheet
                objectName: "sheet"
                modal: true
                focus: true
                Rectangle {
                    objectName: "sheetRow"
                    width: 100; height: 30
                    activeFocusOnTab: true
                    Accessible.role: Accessible.CheckBox
                    Accessible.name: "Model"
                    Accessible.onToggleAction: root.presses += 10
                }
            }
        }
    )")) << h.errors().toStdString();
    // The row is a bare Rectangle with no key handler. Its accessible press action is the only
    // thing that can raise "presses", once for Space and once for Return.
    h.find<QQuickItem>(QStringLiteral("row"))->forceActiveFocus(Qt::TabFocusReason);
    h.keyClick(Qt::Key_Space);
    h.keyClick(Qt::Key_Return);
    EXPECT_EQ(h.root()->property("presses").toInt(), 2);
    // Other keys, and Space with a modifier, press nothing.
    h.keyClick(Qt::Key_A);
    h.keyClick(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(h.root()->property("presses").toInt(), 2);
    EXPECT_EQ(h.root()->property("around").toInt(), 0) << "a pressed item's Return goes no further";

    // An item that takes the key itself keeps it.
    h.find<QQuickItem>(QStringLiteral("keen"))->forceActiveFocus(Qt::TabFocusReason);
    // Here "own" goes to 1 while "presses" stays at 2: the item has both a Space handler and a
    // press action, and one key must not set off both.
    h.keyClick(Qt::Key_Space);
    EXPECT_EQ(h.root()->property("own").toInt(), 1);
    EXPECT_EQ(h.root()->property("presses").toInt(), 2);

    // An item with nothing to press does nothing.
    h.find<QQuickItem>(QStringLiteral("plain"))->forceActiveFocus(Qt::TabFocusReason);
    h.keyClick(Qt::Key_Space);
    EXPECT_EQ(h.root()->property("presses").toInt(), 2);
    // Its Return goes on to the items around it.
    h.keyClick(Qt::Key_Return);
    // This is the first Return that nothing inside the column used, so "around" moves from 0 to 1.
    // The row's earlier Return had left it at 0.
    EXPECT_EQ(h.root()->property("around").toInt(), 1);

    // A Popup is no QQuickItem, so it is looked up as a QObject and opened by method name. The
    // harness settles before the focus is forced, so that the opening does not move it afterwards.
    QMetaObject::invokeMethod(h.find<QObject>(QStringLiteral("sheet")), "open");
    h.settle();
    h.find<QQuickItem>(QStringLiteral("sheetRow"))->forceActiveFocus(Qt::TabFocusReason);
    h.keyClick(Qt::Key_Space);
    // The toggle action adds 10 where a press adds 1, so 2 + 10 = 12 can only come from one
    // toggle. A press action would have given 3, and a key swallowed by the sheet 2.
    EXPECT_EQ(h.root()->property("presses").toInt(), 12) << "a checkbox row toggles";
}

// Both editors are multi-line, where Tab would normally type a character. They differ only in the
// acceptsTab property, by which an editor asks to keep the key.
TEST(KeyboardFocus, TabLeavesAMultiLineEditorForTheNextControl)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Column {
            width: 300; height: 300
            Button { objectName: "before"; text: "Before" }
            TextArea { objectName: "editor"; width: 200; height: 60 }
            TextArea { objectName: "code"; width: 200; height: 60; property bool acceptsTab: true }
            Button { objectName: "after"; text: "After" }
        }
    )")) << h.errors().toStdString();
    QQuickWindow *window = h.window();
    auto *editor = h.find<QQuickItem>(QStringLiteral("editor"));
    auto *code = h.find<QQuickItem>(QStringLiteral("code"));
    editor->forceActiveFocus(Qt::TabFocusReason);
    // Some text is typed first, to show that the editor takes keys. A Tab that got into the text
    // would then leave "a" followed by a tab character.
    h.typeText(QStringLiteral("a"));
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), code);
    EXPECT_EQ(editor->property("text").toString(), QStringLiteral("a")) << "no tab typed";
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), code) << "an editor that takes Tab keeps it";
    EXPECT_EQ(code->property("text").toString(), QStringLiteral("\t"));
    editor->forceActiveFocus(Qt::TabFocusReason);
    // Shift+Tab arrives as a key of its own, Key_Backtab, so leaving backwards needs its own check
    // besides the Tab above.
    h.keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("before")));
}

// A list that is one stop of the Tab order: Tab comes in on a row in sight,
// goes through that row's controls only, then out; the arrow keys go from
// row to row.
TEST(KeyboardFocus, TabGoesIntoTheCurrentRowOfAListOnly)
{
    QmlHarness h;
    // Twenty rows of 30 make a content height of 600 in a view of 120, so only about four rows are
    // in sight at once. With currentIndex at -1 no row is current yet, and Tab itself has to
    // settle on one.
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Item {
            width: 300; height: 300
            property alias list: list
            Button { objectName: "before"; text: "Before" }
            ListView {
                id: list
                objectName: "list"
                y: 50; width: 200; height: 120
                clip: true
                activeFocusOnTab: true
                model: 20
                currentIndex: -1
                delegate: Item {
                    objectName: "row" + index
                    width: 200; height: 30
                    Switch { objectName: "switch" + index; x: 100 }
                }
            }
            Button { objectName: "after"; y: 260; text: "After" }
        }
    )")) << h.errors().toStdString();
    QQuickWindow *window = h.window();
    // Items are looked up anew on each use, because a ListView may destroy the delegates that
    // scroll out of sight and a kept pointer to a row could dangle.
    const auto named = [&](const char *name) { return h.find<QQuickItem>(QString::fromLatin1(name)); };
    named("before")->forceActiveFocus(Qt::TabFocusReason);
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), named("row0")) << "the list takes the keyboard on a row";
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), named("switch0"));
    h.keyClick(Qt::Key_Tab);
    // Without the rule of one stop per list, this Tab would have landed on switch1, the next
    // control in the list.
    EXPECT_EQ(window->activeFocusItem(), named("after")) << "past the other rows' controls";
    h.keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(window->activeFocusItem(), named("row0")) << "back in on the row";

    // The arrow keys; then the list scrolls away from its row, and Tab comes
    // back in on a row in sight.
    named("row0")->forceActiveFocus(Qt::TabFocusReason);
    h.keyClick(Qt::Key_Down);
    EXPECT_EQ(window->activeFocusItem(), named("row1"));
    named("after")->forceActiveFocus(Qt::TabFocusReason);
    QObject *list = h.root()->property("list").value<QObject *>();
    // At 300 the view shows content from 300 to 420, which is rows 10 to 13. Row 1, the last one
    // the arrow key reached, lies at 30 to 60 and is well out of sight.
    list->setProperty("contentY", 300);
    h.settle();
    h.keyClick(Qt::Key_Backtab, Qt::ShiftModifier);
    QQuickItem *focus = window->activeFocusItem();
    ASSERT_TRUE(focus);
    const QRectF view = sceneRect(qobject_cast<QQuickItem *>(list));
    // Coming in backwards may end on the row itself or on its switch, and both are accepted. The
    // switch is a direct child of its delegate, so its parent is the row to measure.
    const QQuickItem *row = focus->objectName().startsWith(QLatin1String("switch")) ? focus->parentItem() : focus;
    EXPECT_TRUE(view.intersects(sceneRect(row))) << "a row in sight, not row 1 far above";
}

// Each control stands for one way to shape the ring: "first" has the style's background, "second"
// a background with a known radius, "outlined" declines the ring, and "third" sets the radius
// itself. One window serves all steps, so their order matters: each Tab goes on from where the
// last step left the focus.
TEST(KeyboardFocus, TheRingShowsAroundTheFocusWhileTheKeyboardDrives)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Item {
            width: 400; height: 300
            Button { objectName: "first"; x: 20; y: 20; text: "First" }
            Button { objectName: "second"; x: 20; y: 80; text: "Second"; background: Rectangle { radius: 9 } }
            TextField { objectName: "outlined"; x: 20; y: 140; width: 120; property bool ownsFocusIndicator: true }
            Button { objectName: "third"; x: 20; y: 200; text: "Third"; property real focusRingRadius: 0 }
        }
    )")) << h.errors().toStdString();
    QQuickWindow *window = h.window();
    auto *first = h.find<QQuickItem>(QStringLiteral("first"));
    auto *second = h.find<QQuickItem>(QStringLiteral("second"));

    // A click gives the focus without a ring.
    h.click(first);
    EXPECT_FALSE(ringShown(window));

    h.keyClick(Qt::Key_Tab);
    ASSERT_EQ(window->activeFocusItem(), second);
    ASSERT_TRUE(ringShown(window));
    QQuickItem *ring = ringOf(window);
    // Around the button, a point away from it, with its corners.
    EXPECT_EQ(sceneRect(ring), sceneRect(second).adjusted(-3, -3, 3, 3));
    // The background's radius of 9 grows by the gap of 3 to 12, so that the ring's corners run
    // parallel to the button's.
    EXPECT_DOUBLE_EQ(ring->property("radius").toReal(), 12);
    // Children of the content item are stacked by z, so the ring has to be above the popups' value
    // or a focused control in a sheet would have its ring hidden.
    EXPECT_GT(ring->z(), 1000001) << "over the popups";

    // It follows the item.
    second->setX(60);
    // The item is moved from code, without a key or a change of focus, so the ring gets a frame to
    // catch up before it is measured.
    h.waitForFrame();
    EXPECT_EQ(sceneRect(ring), sceneRect(second).adjusted(-3, -3, 3, 3));

    // A field that shows its focus itself gets none.
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("outlined")));
    EXPECT_FALSE(ringShown(window));
    h.keyClick(Qt::Key_Tab);
    EXPECT_TRUE(ringShown(window));
    // A radius the control names is used as it stands. If the gap were added as for a background's
    // radius, this would be 3.
    EXPECT_DOUBLE_EQ(ring->property("radius").toReal(), 0);

    // The focused control goes (its page is unloaded): the window itself
    // keeps the focus, and no ring goes round the whole window.
    delete h.find<QQuickItem>(QStringLiteral("third"));
    // This is asserted because the ring check after it only means something in this state: there
    // is an active focus item, but it fills the window.
    ASSERT_EQ(window->activeFocusItem(), window->contentItem());
    EXPECT_FALSE(ringShown(window));

    // A window the keyboard opens shows its focus at once.
    QQmlComponent other(&h.engine());
    other.setData(R"(
        import QtQuick
        import QtQuick.Controls
        Window {
            width: 200; height: 100
            Button { objectName: "inOther"; x: 30; y: 40; text: "Other"; focus: true }
        }
    )", QUrl(QStringLiteral("qrc:/other.qml")));
    // The pointer owns the second window. It is declared after the harness and the component, so
    // it is destroyed before the engine that made the window.
    std::unique_ptr<QObject> made(other.create());
    auto *opened = qobject_cast<QQuickWindow *>(made.get());
    ASSERT_TRUE(opened) << other.errorString().toStdString();
    opened->show();
    opened->requestActivate();
    // Focus inside a window becomes active only when the window itself does, so the checks below
    // wait for the activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(opened));
    ASSERT_TRUE(opened->activeFocusItem());
    // No key has been sent to this window. The last input was a Tab in the first one, so the state
    // of the keyboard driving has to carry over from window to window.
    ASSERT_TRUE(ringShown(opened));
    EXPECT_EQ(sceneRect(ringOf(opened)), sceneRect(opened->activeFocusItem()).adjusted(-3, -3, 3, 3));
    opened->close();
    // The first window has to be active again, or the click and the Tab that follow would test a
    // window without active focus.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // The pointer takes it away until the next key.
    h.click(first);
    EXPECT_FALSE(ringShown(window));
    h.keyClick(Qt::Key_Tab);
    EXPECT_TRUE(ringShown(window));
}

// Twenty buttons of 40 make a content height of 800 in a view of 200, so rows 0 to 4 fit exactly
// at the start and row 4 touches the lower edge.
TEST(KeyboardFocus, TheRingOfARowStaysInsideItsListAndTheRowScrollsIntoSight)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        Item {
            width: 300; height: 300
            Flickable {
                objectName: "flick"
                x: 50; y: 50; width: 200; height: 200
                clip: true
                contentHeight: column.height
                Column {
                    id: column
                    Repeater {
                        model: 20
                        Button { objectName: "row" + index; width: 200; height: 40; text: "Row " + index }
                    }
                }
            }
        }
    )")) << h.errors().toStdString();
    QQuickWindow *window = h.window();
    auto *flick = h.find<QQuickItem>(QStringLiteral("flick"));
    h.find<QQuickItem>(QStringLiteral("row3"))->forceActiveFocus(Qt::TabFocusReason);
    // The focus is forced onto row 3 only to get next to the edge. The step under test is a real
    // Tab to row 4, which lies at 160 to 200 of the content.
    h.keyClick(Qt::Key_Tab);
    auto *row = h.find<QQuickItem>(QStringLiteral("row4"));
    ASSERT_EQ(window->activeFocusItem(), row);
    // Row 4 ends at 200, the view's height: it scrolls to leave a margin.
    EXPECT_GT(flick->property("contentY").toReal(), 0);
    const QRectF view = sceneRect(flick);
    EXPECT_TRUE(view.contains(sceneRect(row))) << "in sight";
    ASSERT_TRUE(ringShown(window));
    const QRectF ring = sceneRect(ringOf(window));
    // Unscrolled, a ring 3 below row 4 would end at 203 and be cut off by the view. The margin
    // left by scrolling is what makes room for it.
    EXPECT_TRUE(view.contains(ring)) << "inside the clipping view";
    // Only the top is compared with the usual gap of 3. The row is as wide as the view, 200, so at
    // the left and right the ring cannot stand out and still be inside.
    EXPECT_EQ(ring.top(), sceneRect(row).top() - 3);

    // Scrolled out of sight by the pointer's wheel, the ring goes with it.
    flick->setProperty("contentY", 400);
    h.waitForFrame();
    // The view now shows content from 400 to 600, far below row 4. Nothing here moved the focus,
    // so the ring must hide because its item is out of sight and not because the focus changed.
    EXPECT_FALSE(ringShown(window));
}

// One sheet goes through its whole life: opened by a key, walked round with Tab, challenged from
// behind, closed by Escape and opened again. The opener has the focus beforehand, since that is
// where it must return.
TEST(SheetFocus, AModalSheetTakesKeepsAndGivesBackTheFocusAndClosesOnEscape)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Velmora.Theme
        Item {
            width: 500; height: 400
            property alias sheet: sheet
            property int cancels: 0
            Button { objectName: "opener"; text: "Open"; onClicked: sheet.open() }
            TextField { objectName: "behind"; y: 60 }
            Popup {
                id: sheet
                objectName: "sheet"
                parent: Overlay.overlay
                modal: true
                focus: true
                closePolicy: Popup.CloseOnEscape
                width: 300; height: 200
                onClosed: cancels++
                SheetFocus { objectName: "sheetFocus"; popup: sheet; name: "Rename"; description: "A new title" }
                Column {
                    Button { objectName: "close"; text: "Close"; onClicked: sheet.close() }
                    TextField { objectName: "title" }
                    Button { objectName: "ok"; text: "OK" }
                }
            }
        }
    )")) << h.errors().toStdString();
    QQuickWindow *window = h.window();
    auto *opener = h.find<QQuickItem>(QStringLiteral("opener"));
    opener->forceActiveFocus(Qt::TabFocusReason);
    h.keyClick(Qt::Key_Return);
    auto *sheet = h.find<QObject>(QStringLiteral("sheet"));
    ASSERT_TRUE(sheet->property("opened").toBool());
    // The first field, not the Close button before it.
    auto *title = h.find<QQuickItem>(QStringLiteral("title"));
    EXPECT_EQ(window->activeFocusItem(), title);

    // Tab goes round inside the sheet.
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("ok")));
    // OK is the last control of the sheet, so from here Tab has to wrap to Close, the first, and
    // not go out to the opener or the field behind.
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("close")));
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), title);

    // A field behind the sheet asking for the focus does not keep it.
    h.find<QQuickItem>(QStringLiteral("behind"))->forceActiveFocus();
    // The focus has to come back without any key. It is checked only after settling, as the item
    // behind may hold it for a moment.
    h.settle();
    EXPECT_EQ(window->activeFocusItem(), title);

    // Named for assistive technologies.
    auto *popupItem = title->parentItem()->parentItem()->parentItem();
    // Three parents up from the field, past the column and the content item, is the popup's own
    // item. This check catches a change in that nesting. It goes by class name because the class
    // is private to Qt.
    ASSERT_TRUE(popupItem->inherits("QQuickPopupItem"));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(popupItem);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Rename"));
    EXPECT_EQ(iface->text(QAccessible::Description), QStringLiteral("A new title"));
    // The QML above gives a name and a description but no role, so the dialog role has to be there
    // without being asked for.
    EXPECT_EQ(iface->role(), QAccessible::Dialog);

    // Tab first moves the focus from the title to OK. Escape is thus tried away from the first
    // field, and the second opening below has a different last place that it must not return to.
    h.keyClick(Qt::Key_Tab);
    h.keyClick(Qt::Key_Escape);
    EXPECT_FALSE(sheet->property("visible").toBool());
    // The count is raised by the popup's closed signal, so exactly 1 also shows that one Escape
    // closes the sheet once.
    EXPECT_EQ(h.root()->property("cancels").toInt(), 1);
    EXPECT_EQ(window->activeFocusItem(), opener) << "back where it was";

    // Opened again, it starts afresh on its first field.
    h.keyClick(Qt::Key_Return);
    ASSERT_TRUE(sheet->property("opened").toBool());
    EXPECT_EQ(window->activeFocusItem(), title);
}

// Both sheets have a text field in first place, which would get the focus by default. The alert
// overrides that with a button that has focus set in the QML, the picker with SheetFocus's
// initialItem.
TEST(SheetFocus, TheSheetsOwnChoiceAndAnItemNamedForItWin)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Velmora.Theme
        Item {
            id: root
            width: 500; height: 400
            property Item initial: null
            Popup {
                id: alert
                objectName: "alert"
                parent: Overlay.overlay
                modal: true
                focus: true
                width: 300; height: 200
                SheetFocus { popup: alert }
                Row {
                    TextField { objectName: "field" }
                    Button { objectName: "default"; text: "Delete"; focus: true }
                }
            }
            Popup {
                id: picker
                objectName: "picker"
                parent: Overlay.overlay
                modal: true
                focus: true
                width: 300; height: 200
                SheetFocus { popup: picker; initialItem: root.initial }
                Row {
                    TextField { objectName: "search" }
                    Button { objectName: "done"; text: "Done" }
                }
            }
        }
    )")) << h.errors().toStdString();
    QQuickWindow *window = h.window();
    QObject *alert = h.find<QObject>(QStringLiteral("alert"));
    QMetaObject::invokeMethod(alert, "open");
    h.settle();
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("default")));
    // Tab goes from the last control round to the field. Only one item in a focus scope can hold
    // its focus, so the button loses the flag the QML gave it, and the next opening has to know
    // the sheet's choice in another way.
    h.keyClick(Qt::Key_Tab);
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("field")));
    QMetaObject::invokeMethod(alert, "close");
    // The closing is allowed to finish before the sheet is opened again, so that the second
    // opening is a complete one.
    h.settle();
    QMetaObject::invokeMethod(alert, "open");
    h.settle();
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("default"))) << "its default again";
    QMetaObject::invokeMethod(alert, "close");
    h.settle();

    // The picker's initialItem is bound to this property, so it is set before the opening. The
    // Done button is neither a field nor first in the row and has no focus set, which leaves
    // initialItem as the only reason for it to win.
    h.root()->setProperty("initial", QVariant::fromValue(h.find<QQuickItem>(QStringLiteral("done"))));
    QMetaObject::invokeMethod(h.find<QObject>(QStringLiteral("picker")), "open");
    h.settle();
    EXPECT_EQ(window->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("done")));
}

// The last fallback: no initialItem, no item with focus set and no field to prefer. The three
// buttons then count in their order in the column, and the first one gets the focus.
TEST(SheetFocus, ASheetWithoutAFieldStartsOnItsFirstControl)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(R"(
        import QtQuick
        import QtQuick.Controls
        import Velmora.Theme
        Item {
            width: 500; height: 400
            Popup {
                id: sheet
                objectName: "sheet"
                parent: Overlay.overlay
                modal: true
                focus: true
                width: 300; height: 200
                SheetFocus { popup: sheet }
                Column {
                    Button { objectName: "first"; text: "Keep" }
                    Button { objectName: "second"; text: "Replace" }
                    Button { objectName: "third"; text: "Cancel" }
                }
            }
        }
    )")) << h.errors().toStdString();
    QMetaObject::invokeMethod(h.find<QObject>(QStringLiteral("sheet")), "open");
    h.settle();
    EXPECT_EQ(h.window()->activeFocusItem(), h.find<QQuickItem>(QStringLiteral("first")));
}
