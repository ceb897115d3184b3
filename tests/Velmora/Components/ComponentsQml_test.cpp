// The kit's components loaded as real QML offscreen, driven with input, and
// checked against the state tables of their design.
#include "Velmora/Components/FileImageItem.h"
#include "Velmora/Components/TrackScreen.h"

#include "support/TempDir.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QBuffer>
#include <QDesktopServices>
#include <QProcess>
#include <QFileInfo>
#include <QQuickItem>
#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThreadPool>
#include <QTest>

#include <functional>

using namespace velmora;

namespace {

QByteArray qml(const char *body)
{
    return QByteArray("import QtQuick\nimport QtQuick.Layouts\nimport Velmora.Theme\nimport Velmora.Components\n") + body;
}

// Colour of a pixel of the window, in item coordinates.
QColor pixel(QmlHarness &h, QQuickItem *item, QPointF at)
{
    // A fresh frame is rendered for each sample, so a caller that polls this function sees an
    // animation advance rather than one old picture.
    const QImage image = h.grab();
    // Item and scene coordinates are logical, while the grabbed image is in device pixels. A point
    // at scene (23, 36) is pixel (46, 72) when the ratio is 2; without the factor the wrong spot
    // would be read on a scaled screen.
    const QPointF scene = item->mapToScene(at) * image.devicePixelRatio();
    return image.pixelColor(scene.toPoint());
}

// Compares channel by channel, and the limit is inclusive: with the default tolerance a red of 200
// matches 218 but not 219. Alpha is not compared, so a translucent and an opaque colour with the
// same channels count as near.
bool near(const QColor &a, const QColor &b, int tolerance = 18)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Records the URLs handed to the desktop for opening.
class UrlSpy : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival with repeats, so a URL opened twice by one click would show up as
    // two entries.
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices calls this by its name, given as a string at registration. It has to stay a
    // slot with a single QUrl parameter, and renaming it means changing those strings too.
    void open(const QUrl &url) { opened.append(url); }
};

} // namespace

// Takes one button through rest, hover, pressed, hover, rest and disabled. At most steps both the
// fillState name and the same painted pixel are compared, so a state that changes without its
// colour following is caught.
TEST(ComponentsQml, LinearButtonFillFollowsTheStateTable)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        Item {
            width: 320; height: 80
            LinearButton { objectName: "button"; x: 20; y: 20; text: "Button" }
        })"))) << h.errors().toStdString();
    auto *button = h.find<QQuickItem>("button");
    ASSERT_TRUE(button);
    EXPECT_GE(button->height(), 32);
    const Theme &theme = h.theme();
    // Three points in from the left, at half height, the gradient has hardly left its first
    // colour, so the sample can be compared with the theme's color1 values instead of a computed
    // mix.
    const QPointF leftEdge(3, button->height() / 2);

    EXPECT_EQ(button->property("fillState").toString(), "rest");
    EXPECT_TRUE(near(pixel(h, button, leftEdge), theme.purpleLinearColor1()));

    h.hover(button);
    EXPECT_EQ(button->property("fillState").toString(), "hover");
    EXPECT_TRUE(near(pixel(h, button, leftEdge), theme.hoverLinearColor1()));

    // Pressed while the pointer is over it: the pressed colour, not the hover gradient.
    const QPoint centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    // Press and release are sent separately, rather than as one click, because the pressed state
    // exists only between them and has to be sampled there.
    QTest::mousePress(h.window(), Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_EQ(button->property("fillState").toString(), "pressed");
    EXPECT_TRUE(near(pixel(h, button, leftEdge), theme.buttonPressed()));
    QTest::mouseRelease(h.window(), Qt::LeftButton, Qt::NoModifier, centre);
    // The pointer has not moved since the press, so letting go falls back to hover and not to
    // rest.
    EXPECT_EQ(button->property("fillState").toString(), "hover");

    // The point must lie outside the button, which starts at (20, 20) in a 320 by 80 item. A much
    // longer label could reach it and keep the button hovered.
    QTest::mouseMove(h.window(), QPoint(300, 70));
    EXPECT_EQ(button->property("fillState").toString(), "rest");

    // Disabled wins over pressed and hover, once its fade has run.
    button->setProperty("enabled", false);
    // Hovering after disabling puts the two states in competition; without it the check below
    // would not show which of them wins.
    h.hover(button);
    EXPECT_EQ(button->property("fillState").toString(), "disabled");
    // Each poll grabs a new frame until the fade arrives. The tolerance is 6 instead of 18, so a
    // colour still some way from the end of the fade does not pass.
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(pixel(h, button, leftEdge), theme.secondaryBackground(), 6); }, 3000));
}

// Puts two symbols that differ in nothing but their colours side by side, then recolours one, so
// that both a first paint and a repaint would expose a kept image handed out for the wrong
// colours.
TEST(ComponentsQml, GradientSymbolsShowTheirOwnColoursAtEveryPaint)
{
    // Drawn images are kept for the next symbol of the same name, size and
    // colours: another colour pair must never get one of them.
    QmlHarness h;
    // Both ends of each gradient have the same colour, which makes the whole glyph one flat colour
    // and lets a single pixel at its centre identify it.
    ASSERT_TRUE(h.loadData(qml(R"(
        Row {
            GradientSymbol { objectName: "red"; name: "stop.fill"; width: 24; height: 24; color1: "red"; color2: "red" }
            GradientSymbol { objectName: "blue"; name: "stop.fill"; width: 24; height: 24; color1: "blue"; color2: "blue" }
        })"))) << h.errors().toStdString();
    auto *red = h.find<QQuickItem>("red");
    auto *blue = h.find<QQuickItem>("blue");
    ASSERT_TRUE(red && blue);
    const QPointF centre(12, 12);
    EXPECT_TRUE(near(pixel(h, red, centre), Qt::red));
    EXPECT_TRUE(near(pixel(h, blue, centre), Qt::blue));

    // The pair is changed in two steps, so for a moment the symbol runs from green to red. The
    // wait below accepts only the final pair, since a mix at the centre is not near green.
    red->setProperty("color1", QColor(Qt::green));
    red->setProperty("color2", QColor(Qt::green));
    EXPECT_TRUE(QTest::qWaitFor([&] { return near(pixel(h, red, centre), Qt::green); }, 3000));
}

// Listens to the geometry signals of three buttons while the pointer enters and leaves the middle
// one. Counting signals also catches a button that grows and shrinks back, which comparing sizes
// before and after would miss.
TEST(ComponentsQml, HoveringAButtonMovesNoNeighbour)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        RowLayout {
            spacing: 8
            LinearButton { objectName: "a"; text: "First" }
            LinearButton { objectName: "b"; text: "Second" }
            ShapedBorderedButton { objectName: "c"; text: "Third" }
        })"))) << h.errors().toStdString();
    auto *a = h.find<QQuickItem>("a");
    auto *b = h.find<QQuickItem>("b");
    auto *c = h.find<QQuickItem>("c");
    ASSERT_TRUE(a && b && c);
    // A spy cannot be copied, so the vector holds pointers to them. They are created after
    // loading, which keeps the size changes of construction out of the counts.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (QQuickItem *item : {a, c, b}) {
        spies.push_back(std::make_unique<QSignalSpy>(item, &QQuickItem::xChanged));
        spies.push_back(std::make_unique<QSignalSpy>(item, &QQuickItem::widthChanged));
        // The layout takes its widths from the implicit ones, so a change here is where a shift of
        // the neighbours would begin.
        spies.push_back(std::make_unique<QSignalSpy>(item, &QQuickItem::implicitWidthChanged));
        spies.push_back(std::make_unique<QSignalSpy>(item, &QQuickItem::heightChanged));
    }
    // The second button of the row has a neighbour on both sides, so movement in either direction
    // would be recorded.
    h.hover(b);
    h.settle();
    // Leaving is tested as well as entering: the way back to the rest state must not change a size
    // either. The corner point is clear of the middle button, which stands behind the first.
    QTest::mouseMove(h.window(), QPoint(1, 1));
    h.settle();
    for (const auto &spy : spies)
        EXPECT_EQ(spy->count(), 0);
}

// Collects the reports in a list and empties it after each phase, so each comparison covers only
// the views caused by the step just before it. One tracker sits inside a page that is hidden, the
// other beside it.
TEST(ComponentsQml, ScreenViewsAreReportedEachTimeTheScreenComesIntoView)
{
    QStringList views;
    // Name and class are joined into one string so a report compares as a single value. A tracker
    // given no screenClass reports its name in that place, as in TranslateScreen/TranslateScreen.
    TrackScreen::setRecorder([&views](const QString &name, const QString &screenClass) {
        views << name + QLatin1Char('/') + screenClass;
    });
    // The recorder is static and refers to the local list, so it must be removed before the list
    // goes. Locals are destroyed in reverse order: the harness first, then this guard, then the
    // list, so a report during teardown still finds a live list.
    const auto restore = qScopeGuard([] { TrackScreen::setRecorder({}); });
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml("Item { width: 100; height: 100\n"
                               "  Item { id: page; objectName: \"page\"; anchors.fill: parent\n"
                               "    TrackScreen { objectName: \"tracker\"; name: \"TranslateScreen\" } }\n"
                               "  TrackScreen { name: \"OpenAISettingsScreen\"; screenClass: \"ProviderEditor\" } }")))
        << h.errors().toStdString();
    h.settle();
    // Sorted because the order in which the two trackers report at loading is not part of what is
    // being tested.
    views.sort();
    EXPECT_EQ(views, (QStringList{"OpenAISettingsScreen/ProviderEditor", "TranslateScreen/TranslateScreen"}));
    views.clear();

    auto *page = h.find<QQuickItem>("page");
    // The page is hidden, not the tracker itself. An item's visibility follows its ancestors, and
    // that inherited change is what the tracker has to notice.
    page->setVisible(false);
    EXPECT_TRUE(views.isEmpty());
    page->setVisible(true);
    // Read with no wait in between, so the report must be made synchronously as the page becomes
    // visible. The other tracker stayed in view and must not appear here.
    EXPECT_EQ(views, QStringList{"TranslateScreen/TranslateScreen"});
    views.clear();

    // The window closed and shown again (a menu-bar popup): every screen in it again.
    h.window()->hide();
    EXPECT_FALSE(h.find<TrackScreen>("tracker")->inView());
    h.window()->show();
    // Both trackers report again, including the one whose page was hidden and shown earlier.
    EXPECT_EQ(views.size(), 2);
    views.clear();
    // Another name while in view (the chat became a stored conversation) is no new view.
    h.find<TrackScreen>("tracker")->setName(QStringLiteral("ConversationScreen"));
    EXPECT_TRUE(views.isEmpty());
}

// Lets the animation run to three dots before hiding the window, because a counter that merely
// kept its value would then be seen as 3 instead of 0 when the window is shown again.
TEST(ComponentsQml, LoadingDotsStartAgainWhenShownAgain)
{
    QmlHarness h;
    // The short interval only speeds up the test; three ticks then take about 60 ms, far inside
    // the limit of the wait.
    ASSERT_TRUE(h.loadData(qml("AutoCompleteLoadingView { tickInterval: 20 }"))) << h.errors().toStdString();
    QObject *view = h.root();
    EXPECT_EQ(view->property("counter").toInt(), 0); // no dot in the first interval
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->property("counter").toInt() == 3; }, 5000));
    h.window()->hide();
    h.window()->show();
    EXPECT_EQ(view->property("counter").toInt(), 0);
    // Reaching 1 proves that the ticking itself resumed. A counter that was reset but left
    // standing would pass the check before this one and fail here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->property("counter").toInt() == 1; }, 5000));
}

// Runs one stepper per table row, checking which buttons are enabled and what a click on minus
// leaves behind. The rows include values outside the range, which the stepper shows as they are
// instead of correcting them.
TEST(ComponentsQml, StepperBoundsTable)
{
    struct Row {
        int value, min, max;
        bool minusEnabled, plusEnabled;
        // The value expected after one click on minus. Where minus is disabled it equals the
        // starting value, since a click on a disabled button must change nothing.
        int afterMinus;
    };
    const Row rows[] = {
        {5, 1, 5, true, false, 4},  // at the maximum
        {1, 1, 5, false, true, 1},  // at the minimum
        {9, 1, 5, true, false, 8},  // above the maximum: lowered by one, not clamped
        {-2, 1, 5, false, true, -2}, // below the minimum
        {3, 3, 3, false, false, 3}, // min = max = value
    };
    // A new harness for each row keeps the rows independent: the value changed by one click cannot
    // leak into the next case.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        QmlHarness h;
        // The numbers go in as initial properties, so all three are set when the component is
        // created and no intermediate range, such as a new value with an old maximum, is ever
        // seen.
        ASSERT_TRUE(h.loadData(qml("StepperView { width: 150 }"),
                               {{"value", row.value}, {"minValue", row.min}, {"maxValue", row.max}}))
            << h.errors().toStdString();
        auto *minus = h.find<QQuickItem>("decrement");
        auto *plus = h.find<QQuickItem>("increment");
        ASSERT_TRUE(minus && plus);
        EXPECT_EQ(minus->isEnabled(), row.minusEnabled);
        EXPECT_EQ(plus->isEnabled(), row.plusEnabled);
        EXPECT_EQ(h.rootItem()->height(), 32);
        // Clicked whether or not it is enabled. Row {9, 1, 5} goes to 8, which is still above the
        // maximum, while row {1, 1, 5} stays at 1.
        h.click(minus);
        EXPECT_EQ(h.root()->property("value").toInt(), row.afterMinus);
    }
    // The upward direction: 4 becomes 5 on the first click, and the second finds the button
    // disabled at the maximum and leaves 5.
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml("StepperView { width: 150; value: 4; minValue: 1; maxValue: 5 }")));
    h.click(h.find<QQuickItem>("increment"));
    EXPECT_EQ(h.root()->property("value").toInt(), 5);
    h.click(h.find<QQuickItem>("increment"));
    EXPECT_EQ(h.root()->property("value").toInt(), 5);
}

// The stepper announces an edit and leaves the assignment to its caller. If it wrote to its own
// value property, QML would drop the caller's binding and later changes of the count would no
// longer arrive.
TEST(ComponentsQml, StepperKeepsItsCallersBinding)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml("Item { width: 150; height: 32; property int count: 3\n"
                               "  StepperView { objectName: \"stepper\"; width: 150; value: parent.count\n"
                               "    minValue: 1; maxValue: 5; onValueEdited: v => parent.count = v } }")))
        << h.errors().toStdString();
    auto *stepper = h.find<QQuickItem>("stepper");
    h.click(h.find<QQuickItem>("increment"));
    // The click travels in a circle: the stepper emits valueEdited(4), the handler stores it in
    // count, and the binding brings 4 back to the stepper.
    EXPECT_EQ(h.root()->property("count").toInt(), 4);
    EXPECT_EQ(stepper->property("value").toInt(), 4);
    // Still bound: a change of the caller's state reaches the stepper.
    h.root()->setProperty("count", 2);
    EXPECT_EQ(stepper->property("value").toInt(), 2);
    // The step starts from the value that came through the binding: 2 becomes 1. A stepper
    // counting from its own last edit would give 3.
    h.click(h.find<QQuickItem>("decrement"));
    EXPECT_EQ(h.root()->property("count").toInt(), 1);
}

// Follows a key from empty to one character and back to empty. The reveal button depends on there
// being a key, and an emptied field returns to its hidden state so the next key is not typed in
// the open.
TEST(ComponentsQml, ApiKeyFieldTogglesAndHidesAgainWhenCleared)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml("ApiKeyInput { width: 300 }"))) << h.errors().toStdString();
    auto *field = h.find<QQuickItem>("keyField");
    auto *toggle = h.find<QQuickItem>("revealButton");
    ASSERT_TRUE(field && toggle);
    QObject *root = h.root();
    EXPECT_TRUE(root->property("isSecured").toBool());
    EXPECT_FALSE(toggle->isEnabled());
    // The placeholder has a fixed length of 19 asterisks and appears while the key is still empty,
    // so it says nothing about a stored key.
    EXPECT_EQ(field->property("placeholderText").toString(), QString(19, QLatin1Char('*')));
    EXPECT_EQ(field->property("echoMode").toInt(), 2); // password

    // Typed keys go to the item with active focus, so the field has to be clicked first. The same
    // is done again further down, after the click on the reveal button.
    h.click(field);
    h.typeText("k");
    EXPECT_EQ(root->property("apiKey").toString(), "k");
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_EQ(root->property("revealLabel").toString(), "Show");
    h.click(toggle);
    EXPECT_FALSE(root->property("isSecured").toBool());
    EXPECT_EQ(root->property("revealLabel").toString(), "Hide");
    // Zero is the normal echo mode, in which the characters are shown as typed.
    EXPECT_EQ(field->property("echoMode").toInt(), 0);
    EXPECT_TRUE(field->property("placeholderText").toString().isEmpty());

    // Clearing the key disables the button and hides the field again.
    h.click(field);
    // One Backspace empties the field because the key typed above is a single character. A longer
    // key would need as many presses.
    h.keyClick(Qt::Key_Backspace);
    EXPECT_TRUE(root->property("apiKey").toString().isEmpty());
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(root->property("isSecured").toBool());
}

// A field's text reaches its model once per change, whatever changed it:
// typed, or set as a screen reader sets it over the accessibility bus (Qt's
// bridge sets the text, and no textEdited() follows); the model's own changes
// show in the field and are not stored back.
TEST(ComponentsQml, AFieldStoresEachChangeOfItsTextOnceWhateverMadeIt)
{
    QmlHarness h;
    // The root item plays the model: the field shows stored through a binding, and each edited
    // signal writes the text back and raises stores. That counter reveals both a missing and a
    // doubled store.
    ASSERT_TRUE(h.loadData(qml(R"(
        Item {
            width: 300; height: 60
            property string stored: "first"
            property int stores: 0
            InputField {
                objectName: "field"
                width: 300
                value: parent.stored
                onEdited: { parent.stored = text; parent.stores++ }
            }
        })")))
        << h.errors().toStdString();
    QObject *model = h.root();
    auto *field = h.find<QQuickItem>("field");
    ASSERT_TRUE(field);
    EXPECT_EQ(field->property("text").toString(), "first");
    EXPECT_EQ(model->property("stores").toInt(), 0) << "shown, not stored";

    h.click(field);
    // A click puts the cursor wherever it lands in the text. End moves it behind the last
    // character, so the typed letters are appended and the result is predictable.
    h.keyClick(Qt::Key_End);
    h.typeText("ab");
    EXPECT_EQ(model->property("stored").toString(), "firstab");
    EXPECT_EQ(model->property("stores").toInt(), 2) << "a store per key";

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(field);
    ASSERT_TRUE(accessible);
    // Goes through the accessibility interface instead of key events, so the field cannot rely on
    // typing signals to notice it. The whole new text counts as one change and takes stores from 2
    // to 3.
    accessible->setText(QAccessible::Value, QStringLiteral("set by a screen reader"));
    EXPECT_EQ(model->property("stored").toString(), "set by a screen reader");
    EXPECT_EQ(model->property("stores").toInt(), 3);

    // Writing the property the field is bound to changes its text from outside. Were that taken
    // for an edit, the counter would become 4.
    model->setProperty("stored", QStringLiteral("from the model"));
    EXPECT_EQ(field->property("text").toString(), "from the model");
    EXPECT_EQ(model->property("stores").toInt(), 3) << "the model's own change is not stored back";
}

// A menu is as wide as its widest row: a title with its key sequence is
// never cut short, whenever the rows were added.
TEST(ComponentsQml, AMenuIsAsWideAsItsWidestRow)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        Item {
            width: 600; height: 400
            KitMenu {
                id: menu
                objectName: "menu"
                KitMenuItem { text: "Quit"; shortcutText: "Ctrl+Q" }
            }
            Component {
                id: wide
                KitMenuItem { objectName: "wideRow"; text: "New Window"; shortcutText: "Ctrl+Shift+N" }
            }
            function addWide() { menu.insertItem(0, wide.createObject(menu)) }
        }
    )"))) << h.errors().toStdString();
    auto *menu = h.find<QObject>("menu");
    ASSERT_TRUE(menu);
    // The wide row is created after the menu is complete and put in before it opens, so a width
    // worked out once from the Quit row alone would be too small here.
    QMetaObject::invokeMethod(h.root(), "addWide");
    QMetaObject::invokeMethod(menu, "open");
    h.settle();
    auto *row = h.find<QQuickItem>("wideRow");
    ASSERT_TRUE(row);
    // The implicit width is what the row needs for its title and key sequence together; the row
    // may be wider, but not narrower.
    EXPECT_GE(row->width(), row->implicitWidth());
    auto *title = row->findChild<QQuickItem *>("menuItemTitle");
    ASSERT_TRUE(title);
    // Text reports truncated when it had to elide, so this catches a shortened title even if the
    // row itself has the room it asked for.
    EXPECT_FALSE(title->property("truncated").toBool()) << "the title reads in full";
}

// The checkmark (and a submenu's chevron) take room of their own beside the
// title: a checked provider or model reads in full, and only a title wider
// than any menu may be ends in an ellipsis.
TEST(ComponentsQml, ACheckedRowShowsItsWholeTitleBesideTheMark)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        Item {
            width: 1000; height: 400
            KitMenu {
                objectName: "checked"
                KitMenu { title: "My Self-Hosted Inference Server"; marked: true }
                KitMenuItem { text: "Claude Sonnet 4 Extended Thinking"; modelIcon: "claude-sonnet-4"; checkable: true; checked: true }
            }
            KitMenu {
                objectName: "tooLong"
                KitMenuItem { text: "A model whose name is far too long for any menu to show it whole, so it ends in an ellipsis"; checkable: true; checked: true }
            }
        }
    )"))) << h.errors().toStdString();
    // Each case names a menu, the index of a row in it and whether the title should be cut. Row 0
    // of the first menu is the entry that stands for a submenu, row 1 an ordinary checked item.
    const struct {
        const char *menu;
        int row;
        bool elided;
    } cases[] = {{"checked", 0, false}, {"checked", 1, false}, {"tooLong", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.menu) + " " + std::to_string(c.row));
        auto *menu = h.find<QObject>(QString::fromLatin1(c.menu));
        ASSERT_TRUE(menu);
        QMetaObject::invokeMethod(menu, "open");
        h.settle();
        h.grab();
        QQuickItem *row = QmlHarness::menuItemAt(menu, c.row);
        ASSERT_TRUE(row);
        auto *title = row->findChild<QQuickItem *>("menuItemTitle");
        auto *mark = row->findChild<QQuickItem *>("menuItemMark");
        ASSERT_TRUE(title && mark);
        EXPECT_TRUE(mark->isVisible());
        // Both edges are mapped into the row's coordinates, because the x of an item counts from
        // its own parent and title and mark need not share one. A title ending at 200 then
        // requires a mark starting at 200 or later.
        const qreal titleEnd = title->mapToItem(row, QPointF(title->width(), 0)).x();
        EXPECT_LE(titleEnd, mark->mapToItem(row, QPointF(0, 0)).x()) << "the mark is beside the title, not over it";
        EXPECT_LE(mark->mapToItem(row, QPointF(mark->width(), 0)).x(), row->width()) << "the mark is inside the row";
        EXPECT_EQ(title->property("truncated").toBool(), c.elided);
        // Closed before the next case, so that the menus are not open on top of each other.
        QMetaObject::invokeMethod(menu, "close");
    }
}

// Registers one spy for three schemes and clicks a card for each address. With a handler in place
// nothing is really opened on the machine running the tests, and a wrongly opened file or app
// address is recorded instead of passing unnoticed.
TEST(ComponentsQml, CitationCardsOpenOnlyWebAddresses)
{
    UrlSpy spy;
    QDesktopServices::setUrlHandler("https", &spy, "open");
    QDesktopServices::setUrlHandler("file", &spy, "open");
    QDesktopServices::setUrlHandler("velmora", &spy, "open");
    for (const char *address : {"https://example.org/a", "file:///etc/passwd", "velmora://conversations?message=x",
                                "not a url"}) {
        SCOPED_TRACE(address);
        // The spy outlives the loop's rounds, so it is emptied first; otherwise the https address
        // of the first round would still be there in the later ones.
        spy.opened.clear();
        QmlHarness h;
        ASSERT_TRUE(h.loadData(qml("MessageQuoteItemView { objectName: 'card' }"),
                               {{"item", QVariantMap{{"num", 1}, {"url", address}, {"title", ":Title"}}}}))
            << h.errors().toStdString();
        // The title goes in as ":Title" and comes out as "1. Title": the leading colon is dropped
        // and the number put in front.
        EXPECT_EQ(h.root()->property("titleLine").toString(), "1. Title");
        EXPECT_LE(h.rootItem()->width(), 200);
        h.click(h.rootItem());
        // The web address must arrive exactly once and unchanged. For the file path, the app's own
        // scheme and the text that is no URL, the click has to end in the card.
        if (QByteArray(address).startsWith("https"))
            EXPECT_EQ(spy.opened, QList<QUrl>{QUrl(QString::fromUtf8(address))});
        else
            EXPECT_TRUE(spy.opened.isEmpty());
    }
    // The handlers are registered for the whole process and refer to the local spy, so they are
    // taken back before it goes out of scope and before other tests run.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("file");
    QDesktopServices::unsetUrlHandler("velmora");
}

// Compares a ring with a given fraction to one without: the first draws a fixed arc over a faint
// track, the second a turning spinner. Afterwards the second is switched to a fraction and back.
TEST(ComponentsQml, ProgressRingGeometry)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        Row {
            StrokeProgress { objectName: "quarter"; strokeWidth: 2; padding: 4; progress: 0.25; Item { width: 40; height: 40 } }
            StrokeProgress { objectName: "spinning"; strokeWidth: 2; padding: 4; Item { width: 40; height: 40 } }
        })"))) << h.errors().toStdString();
    auto *quarter = h.find<QQuickItem>("quarter");
    auto *spinning = h.find<QQuickItem>("spinning");
    ASSERT_TRUE(quarter && spinning);
    // 40 + 2 x (2 / 2 + 4): the stroke is centred 5 points outside the content.
    EXPECT_EQ(quarter->width(), 50);
    EXPECT_EQ(quarter->height(), 50);
    auto *arc = quarter->findChild<QQuickItem *>("arc");
    auto *track = quarter->findChild<QQuickItem *>("track");
    ASSERT_TRUE(arc && track);
    EXPECT_TRUE(arc->isVisible());
    EXPECT_DOUBLE_EQ(arc->property("from").toDouble(), 0);
    EXPECT_DOUBLE_EQ(arc->property("to").toDouble(), 0.25);
    // The track is a full circle whatever the progress, in a colour at 30 % opacity, so the part
    // not yet done stays visible behind the arc.
    EXPECT_DOUBLE_EQ(track->property("to").toDouble(), 1);
    EXPECT_NEAR(track->property("color").value<QColor>().alphaF(), 0.3, 0.01);
    // The ring's size of 50 runs through the middle of the stroke, and half of its width of 2 lies
    // outside on either side: 50 + 1 + 1 = 52.
    EXPECT_EQ(track->width(), 52); // the stroke's outer edge

    auto *spinner = spinning->findChild<QQuickItem *>("spinner");
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    // The difference is checked rather than the two ends, as it is the length of the arc, a fifth
    // of the circle, that matters here.
    EXPECT_DOUBLE_EQ(spinner->property("to").toDouble() - spinner->property("from").toDouble(), 0.2);
    // A fraction phase, then none again: the spinner is back and still turns.
    spinning->setProperty("progress", 0.5);
    EXPECT_FALSE(spinner->isVisible());
    // A null pointer in the variant reaches QML as null, which is how a caller says that there is
    // no fraction. That is different from 0, which is a fraction with an empty arc.
    spinning->setProperty("progress", QVariant::fromValue(nullptr));
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinning->property("turning").toBool());
    EXPECT_FALSE(quarter->property("turning").toBool());
}

// Checks the height first, from one line up to the limit, and then both submit key settings.
// Heights are expressed in the field's own lineHeight, so the test does not depend on the font of
// the machine.
TEST(ComponentsQml, GrowingFieldHeightsAndSubmitKeys)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        AutoGrowingTextField {
            width: 300
            insetTop: 15; insetBottom: 15; insetLeading: 15; insetTrailing: 15
            maxGrowLines: 3
            property int submits: 0
            property var reports: []
            onSubmitted: submits += 1
            onHeightReported: (total) => reports.push(total)
        })"))) << h.errors().toStdString();
    QObject *field = h.root();
    const qreal line = field->property("lineHeight").toReal();
    ASSERT_GT(line, 10);
    // An empty field is still one line high, plus the insets of 15 above and 15 below. With a line
    // of 20 that makes 50.
    EXPECT_DOUBLE_EQ(h.rootItem()->implicitHeight(), line + 30);

    auto *text = h.find<QQuickItem>("growingFieldText");
    h.click(text);
    h.typeText("a");
    h.keyClick(Qt::Key_Return);
    EXPECT_EQ(field->property("submits").toInt(), 1);
    // The submitting Return must not also insert a line break, and submitting does not clear the
    // text: that is left to the owner.
    EXPECT_EQ(field->property("text").toString(), "a");
    // With Return taken as the submit key, Shift-Return is the way to break a line, and it must
    // not submit.
    h.keyClick(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(field->property("text").toString(), "a\n");
    h.keyClick(Qt::Key_Return, Qt::ControlModifier); // does nothing with Return as the submit key
    EXPECT_EQ(field->property("text").toString(), "a\n");
    EXPECT_EQ(field->property("submits").toInt(), 1);

    // Seven lines under a limit of three: three visible, scrolling.
    field->setProperty("text", "1\n2\n3\n4\n5\n6\n7");
    h.settle();
    // The limit applies to the lines alone and the insets are added afterwards: lines of 20 give 3
    // x 20 + 30 = 90.
    EXPECT_DOUBLE_EQ(h.rootItem()->implicitHeight(), 3 * line + 30);
    EXPECT_EQ(h.find<QQuickItem>("growingFieldScroller")->height(), 3 * line);
    EXPECT_EQ(h.find<QObject>("growingFieldScrollBar")->property("policy").toInt(), 2); // AlwaysOn
    const QVariantList reports = field->property("reports").toList();
    ASSERT_FALSE(reports.isEmpty());
    // Only the last report is compared, because the earlier text changes in this test may have
    // reported heights too. The reported total includes the insets.
    EXPECT_DOUBLE_EQ(reports.last().toReal(), 3 * line + 30);

    // Ctrl-Return as the submit key: Return breaks the line.
    field->setProperty("text", "");
    // Setting 1 selects Ctrl-Return as the submit key. The text was emptied first, so the line
    // break expected below can only come from the next Return.
    field->setProperty("submitKey", 1);
    h.click(text);
    h.keyClick(Qt::Key_Return);
    EXPECT_EQ(field->property("text").toString(), "\n");
    h.keyClick(Qt::Key_Return, Qt::ControlModifier);
    // The count continues from the first half of the test, so one more submit makes 2, and the
    // text keeps just the break typed before.
    EXPECT_EQ(field->property("submits").toInt(), 2);
    EXPECT_EQ(field->property("text").toString(), "\n");
}

// Checks the bar rectangles at size 30. The long bar has a margin of 3 on both sides, hence a
// width of 30 - 2 x 3 = 24. The values are fractions, so they are compared within a small
// tolerance.
TEST(ComponentsQml, DrawerIconBarsFollowTheShapeTable)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml("DrawerIcon { width: 30; height: 30 }"))) << h.errors().toStdString();
    auto *longBar = h.find<QQuickItem>("longBar");
    auto *shortBar = h.find<QQuickItem>("shortBar");
    ASSERT_TRUE(longBar && shortBar);
    EXPECT_NEAR(longBar->x(), 3, 1e-3);
    EXPECT_NEAR(longBar->y(), 7.6, 1e-3);
    EXPECT_NEAR(longBar->width(), 24, 1e-3);
    EXPECT_NEAR(longBar->height(), 3.6, 1e-3);
    EXPECT_NEAR(shortBar->y(), 18.8, 1e-3);
    EXPECT_NEAR(shortBar->width(), 17.4, 1e-3);
    // The radius is half the bar's height, 3.6 / 2 = 1.8, which makes the ends full half circles.
    EXPECT_NEAR(longBar->property("radius").toReal(), 1.8, 1e-3);
}

// Gives five lines to a view that has room for three and checks where the text lies inside the
// clipped area, then checks the height for a text shorter than the limit, with and without
// reserved space.
TEST(ComponentsQml, ScrollingTextShowsTheNewestWholeLines)
{
    QmlHarness h;
    // A duration of 0 puts the text at its final place at once, so the positions can be read
    // without waiting for a scroll.
    ASSERT_TRUE(h.loadData(qml("ScrollingTextView { width: 300; maxLines: 3; lineSpacing: 4; animationDuration: 0 }"),
                           {{"text", "one\ntwo\nthree\nfour\nfive"}}))
        << h.errors().toStdString();
    const qreal line = h.root()->property("lineHeight").toReal();
    ASSERT_GT(line, 0);
    auto *area = h.find<QQuickItem>("scrollingArea");
    auto *text = h.find<QQuickItem>("scrollingText");
    // Three lines have two gaps between them: with a line of 20 that is 3 x 20 + 2 x 4 = 68.
    EXPECT_DOUBLE_EQ(area->height(), 3 * line + 2 * 4);
    // The text's last line sits at the area's bottom; earlier lines lie above it.
    EXPECT_NEAR(text->y() + text->height() - 4, area->height(), 0.5);
    // The two oldest lines still exist above the area's top edge; clipping is what keeps them from
    // being painted over whatever is above the view.
    EXPECT_TRUE(area->clip());

    // A short text without reserved space: one line high.
    h.root()->setProperty("text", "just one");
    h.settle();
    // One line has no gap, so no line spacing is added to the height.
    EXPECT_NEAR(area->height(), line, 0.5);
    h.root()->setProperty("reserveSpace", true);
    h.settle();
    // With space reserved the area is as high as for a full three lines, 8 being the two gaps, so
    // the surroundings do not move as text arrives.
    EXPECT_DOUBLE_EQ(area->height(), 3 * line + 8);
}

// Follows a tile from raw bytes to a decoded picture, a cached JPEG, a tap, a drag, hiding and
// showing, and finally deletion. A second tile holds bytes that are no image, to reach the error
// phase.
TEST(ComponentsQml, ImageTilesDecodeWriteTheirFileAndDelete)
{
    test::TempDir cache;
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    // Points the cache into the temporary directory before the harness loads a tile, so the files
    // written here stay out of the user's own cache.
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    QImage sample(64, 32, QImage::Format_RGB32);
    sample.fill(Qt::darkCyan);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        sample.save(&buffer, "PNG");
    }

    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        Row {
            property var taps: []
            property int deletes: 0
            FileImageView { objectName: "broken"; imageData: "no image at all"; nominalWidth: 1024; nominalHeight: 1024 }
            FileImageView {
                objectName: "good"
                onTapped: (url) => parent.taps.push(url.toString())
                onDeleteRequested: parent.deletes += 1
            }
        })"), {}, QSize(800, 300))) << h.errors().toStdString();
    auto *broken = h.find<QQuickItem>("broken");
    auto *good = h.find<QQuickItem>("good");
    ASSERT_TRUE(broken && good);
    // Bytes that come while the tile is already on screen are decoded too.
    good->setProperty("imageData", png);

    // Decoding does not finish inside the property assignment, so the phase is polled while events
    // are handled. The failed tile keeps the shape of its nominal size: 1024 by 1024 becomes 256
    // by 256.
    ASSERT_TRUE(QTest::qWaitFor([&] { return broken->property("phase").toInt() == int(FileImageItem::Phase::Error); }, 5000));
    EXPECT_EQ(broken->width(), 256); // square placeholder 256 high
    EXPECT_EQ(broken->height(), 256);
    // Waits for the file and not just for the picture, since the file is written after the
    // decoding and the checks below need both.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !good->property("fileUrl").toUrl().isEmpty(); }, 10000));
    EXPECT_EQ(good->property("phase").toInt(), int(FileImageItem::Phase::Success));
    // The sample is 64 by 32, twice as wide as high, so a height of 256 gives a width of 512.
    EXPECT_EQ(good->width(), 512); // the image's own aspect, 256 high
    const QUrl file = good->property("fileUrl").toUrl();
    EXPECT_TRUE(file.toLocalFile().startsWith(cache.path() + "/velmora/images/"));
    EXPECT_TRUE(file.fileName().endsWith(".jpeg"));
    EXPECT_TRUE(QFileInfo::exists(file.toLocalFile()));

    h.click(good);
    EXPECT_EQ(h.root()->property("taps").toStringList(), QStringList{file.toString()});

    auto *tile = good->findChild<FileImageItem *>("fileImage");
    ASSERT_TRUE(tile);
    const QUrl dragged = tile->dragFileURL();
    ASSERT_FALSE(dragged.isEmpty());
    // A drag gets a path of its own instead of the cached file, so what the receiver does with the
    // path does not touch the file the tile relies on.
    EXPECT_NE(dragged, file);
    // The mask covers the read, write and execute bits of group and others. The directory holding
    // the dragged file must have none of them, so other users cannot reach the image through it.
    EXPECT_EQ(QFileInfo(QFileInfo(dragged.toLocalFile()).path()).permissions() & 0x0077, 0);

    // Scrolled off and back: the placeholder again, then the same file.
    good->setVisible(false);
    // The fall back to Loading happens at once on hiding, with no event handling in between.
    EXPECT_EQ(good->property("phase").toInt(), int(FileImageItem::Phase::Loading));
    good->setVisible(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return good->property("phase").toInt() == int(FileImageItem::Phase::Success); }, 5000));
    // The same bytes lead to the same cached file again, so a URL handed out before the tile was
    // hidden remains good.
    EXPECT_EQ(good->property("fileUrl").toUrl(), file);

    // One call does two things: it removes the cached file and asks the owner to drop the image,
    // which the handler in the QML counts.
    QMetaObject::invokeMethod(tile, "deleteImageFile");
    EXPECT_EQ(h.root()->property("deletes").toInt(), 1);
    EXPECT_FALSE(QFileInfo::exists(file.toLocalFile()));
    qputenv("XDG_CACHE_HOME", cacheBefore);
}

// Save writes the image as it was made, in its own format, not the cached
// JPEG the tile works with; a file already at the destination stays as it is.
TEST(ComponentsQml, SavingAnImageWritesItsOwnBytes)
{
    test::TempDir dir;
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
    // The asker set below is static and refers to locals of this test. The guard clears it on
    // every way out, including a failed ASSERT, which returns early.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_CACHE_HOME", cacheBefore);
        FileImageItem::setSaveAsker({});
    });
    QImage sample(64, 32, QImage::Format_ARGB32);
    // An alpha of 128 is something JPEG cannot store, so the picture itself differs from what the
    // cached file could hold.
    sample.fill(QColor(20, 120, 200, 128));
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        sample.save(&buffer, "PNG");
    }
    QString suggested;
    QString destination = dir.filePath(QStringLiteral("saved.png"));
    // Takes the place of the file dialog and returns the chosen path. It reads destination by
    // reference, so the later assignment changes the answer for the second save.
    FileImageItem::setSaveAsker([&](const QString &name) {
        suggested = name;
        return destination;
    });

    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(FileImageView { objectName: "tile" })"), {}, QSize(600, 300))) << h.errors().toStdString();
    auto *view = h.find<QQuickItem>("tile");
    view->setProperty("imageData", png);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->property("phase").toInt() == int(FileImageItem::Phase::Success); }, 5000));
    auto *tile = view->findChild<FileImageItem *>("fileImage");
    ASSERT_TRUE(tile);

    tile->saveImageFile();
    EXPECT_TRUE(suggested.endsWith(QLatin1String(".png"))) << suggested.toStdString();
    QFile saved(destination);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Compared inside EXPECT_TRUE so that a failure prints the short message rather than two dumps
    // of binary data.
    EXPECT_TRUE(saved.readAll() == png) << "the bytes as generated";
    saved.close();

    destination = dir.filePath(QStringLiteral("taken.png"));
    {
        // The inner scope closes the file, which gets its contents onto the disk before the tile
        // is asked to save over it.
        QFile taken(destination);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        taken.write("mine");
    }
    tile->saveImageFile();
    QFile taken(destination);
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("mine"));
}

// Tiles of the same bytes share one cached file: deleting one tile keeps it
// for the other; a delete while the file is being written removes it once
// written.
TEST(ComponentsQml, DeletingATileKeepsTheFileAnotherTileUses)
{
    test::TempDir cache;
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", cacheBefore); });
    // Each colour yields different bytes and therefore a different cached file, which the second
    // half of the test needs.
    const auto pngOf = [](QColor color) {
        QImage sample(64, 32, QImage::Format_RGB32);
        sample.fill(color);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        sample.save(&buffer, "PNG");
        return png;
    };

    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        Row {
            FileImageView { objectName: "first" }
            FileImageView { objectName: "second" }
        })"), {}, QSize(1100, 300))) << h.errors().toStdString();
    auto *first = h.find<QQuickItem>("first");
    auto *second = h.find<QQuickItem>("second");
    ASSERT_TRUE(first && second);
    const QByteArray same = pngOf(Qt::darkCyan);
    for (QQuickItem *view : {first, second}) {
        view->setProperty("imageData", same);
        // Hiding and showing sends each tile back through Loading with its bytes already set, and
        // both must still end up at the same file.
        view->setVisible(false);
        view->setVisible(true);
    }
    // Both tiles must have their file before one is deleted; otherwise the first delete could run
    // while only one tile is using it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return !first->property("fileUrl").toUrl().isEmpty() && !second->property("fileUrl").toUrl().isEmpty();
    }, 10000));
    const QUrl file = first->property("fileUrl").toUrl();
    ASSERT_EQ(second->property("fileUrl").toUrl(), file) << "one file for the same bytes";

    auto *firstTile = first->findChild<FileImageItem *>("fileImage");
    auto *secondTile = second->findChild<FileImageItem *>("fileImage");
    QMetaObject::invokeMethod(firstTile, "deleteImageFile");
    EXPECT_TRUE(QFileInfo::exists(file.toLocalFile())) << "the second tile still shows it";
    QMetaObject::invokeMethod(secondTile, "deleteImageFile");
    // The file goes with the last tile that used it, not with the first one deleted.
    EXPECT_FALSE(QFileInfo::exists(file.toLocalFile()));

    // Deleted while its file is being written: asked for in the turn after the
    // write started, before the write can report back.
    const QByteArray other = pngOf(Qt::darkMagenta);
    QObject::connect(firstTile, &FileImageItem::phaseChanged, firstTile, [firstTile] {
        // The delete is queued and not called directly, so it runs after the phase signal has been
        // fully handled and the tile has got as far as starting its write.
        if (firstTile->phase() == FileImageItem::Phase::Success)
            QMetaObject::invokeMethod(firstTile, "deleteImageFile", Qt::QueuedConnection);
    });
    // Created before the new bytes are set, so a request made early cannot be missed by the wait
    // below.
    QSignalSpy deletes(firstTile, &FileImageItem::deleteRequested);
    first->setProperty("imageData", other);
    first->setVisible(false);
    first->setVisible(true);
    ASSERT_TRUE(deletes.wait(5000));
    // The write ends on the tiles' threads and reports back on the next turn.
    FileImageItem::workPool().waitForDone();
    // Waiting for the pool blocks this thread, so the finished write's report is still in the
    // event queue. Handling it here is what lets the tile remove the file it no longer wants.
    QCoreApplication::processEvents();
    const QString images = cache.path() + QStringLiteral("/velmora/images");
    EXPECT_TRUE(QDir(images).entryList(QDir::Files).isEmpty())
        << "left behind: " << QDir(images).entryList(QDir::Files).join(' ').toStdString();
    EXPECT_TRUE(first->property("fileUrl").toUrl().isEmpty());
}

// A tile's decode or write still running as the application quits ends while
// the application is whole, before its destructor takes down what the job
// uses (once it corrupted the heap at exit now and then).
TEST(ComponentsQml, TileJobsEndBeforeTheApplicationIsTakenDown)
{
    // A separate program is needed because an application being taken down can only be judged from
    // outside. A crash shows as an abnormal exit status, a failure the program noticed itself as a
    // nonzero code.
    QProcess quitter;
    quitter.start(QStringLiteral(TILE_POOL_QUITTER), {});
    ASSERT_TRUE(quitter.waitForFinished(60000));
    EXPECT_EQ(quitter.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quitter.exitCode(), 0) << quitter.readAllStandardOutput().toStdString();
}

// What the cell asks its owner to delete: a tile's own Delete gives that
// image, flagged when it was the only one; the More menu's Delete gives every
// image, flagged, even none.
TEST(ComponentsQml, GenerationCellReportsWhatToDelete)
{
    struct Case {
        const char *what;
        int images;
        int tile; // the tile whose menu deletes; -1: the More menu
        // The names expected in the request, in the order of the images. The QML handler reduces
        // each file to its name to make the comparison simple.
        QStringList files;
        bool removesAll;
    } cases[] = {
        {"the only image", 1, 0, {"a"}, true},
        {"one of three", 3, 1, {"b"}, false},
        {"More with one image", 1, -1, {"a"}, true},
        {"More with three images", 3, -1, {"a", "b", "c"}, true},
        {"More with no image", 0, -1, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QmlHarness h;
        ASSERT_TRUE(h.loadData(qml(R"(
            FileImageMessageView {
                width: 640
                model: "gpt-image-1"
                prompt: "A futuristic city with flying cars"
                property var calls: []
                onDeleteRequested: (files, removesAll) => calls.push({ files: files.map(f => f.name), all: removesAll })
            })"), {}, QSize(700, 900))) << h.errors().toStdString();
        QVariantList files;
        // The images are named a, b, c by their index. Their bytes are no picture, so the delete
        // menus are shown to work for tiles that failed to decode as well.
        for (int i = 0; i < c.images; ++i)
            files << QVariantMap{{"imageData", "not an image"}, {"name", QString(QChar(u'a' + i))}};
        h.root()->setProperty("imageFiles", files);
        h.settle();

        QQuickItem *opener = nullptr;
        if (c.tile < 0) {
            opener = h.find<QQuickItem>("moreButton");
            ASSERT_TRUE(opener);
            // The menu button sits at the trailing edge of the header, on the screen.
            const qreal width = h.rootItem()->width();
            // In a cell 640 wide the button has to begin beyond 500 and end at 640 or before.
            EXPECT_GT(opener->mapToScene({0, 0}).x(), width - 140);
            EXPECT_LE(opener->mapToScene({opener->width(), 0}).x(), width);
            h.click(opener);
        } else {
            QList<QQuickItem *> tiles;
            // The container may have children that are not tiles, so only those holding an image
            // item are kept. The count is then checked before indexing, and index 1 is the tile
            // named b.
            for (QQuickItem *child : h.find<QQuickItem>("tiles")->childItems())
                if (child->findChild<FileImageItem *>("fileImage"))
                    tiles << child;
            ASSERT_EQ(tiles.size(), c.images);
            opener = tiles[c.tile];
            h.click(opener, Qt::RightButton);
        }
        QQuickItem *deleteEntry = nullptr;
        // Walks the tree of visual items because an open menu is shown in the window's overlay and
        // not below the cell. Only visible entries count, which leaves out the Delete of a menu
        // that is closed. It is a std::function so that it can call itself.
        std::function<void(QQuickItem *)> search = [&](QQuickItem *item) {
            if (item->inherits("QQuickMenuItem") && item->isVisible()
                && item->property("text").toString() == QLatin1String("Delete"))
                deleteEntry = item;
            for (QQuickItem *child : item->childItems())
                search(child);
        };
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QQuickItem *content = h.window()->contentItem();
            // The overlay can be a sibling of the content item, so the search begins one level up
            // whenever there is such a level.
            search(content->parentItem() ? content->parentItem() : content);
            return deleteEntry != nullptr;
        }, 5000));
        h.click(deleteEntry);

        const QVariantList calls = h.root()->property("calls").toList();
        // Exactly one request per click: a delete sent by both the tile and the cell would be two
        // entries here.
        ASSERT_EQ(calls.size(), 1);
        const QVariantMap call = calls.first().toMap();
        EXPECT_EQ(call.value("files").toStringList(), c.files);
        EXPECT_EQ(call.value("all").toBool(), c.removesAll);
    }
}

// A click on a generated image opens it large over the window, showing the
// tile's own file; Escape or a click on it closes the preview, which is then
// gone until the next click.
TEST(ComponentsQml, AClickedImageOpensInThePreviewAndClosesAgain)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        FileImageMessageView {
            width: 640
            model: "gpt-image-1"
            prompt: "A lighthouse"
        })"), {}, QSize(700, 900))) << h.errors().toStdString();
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    h.root()->setProperty("imageFiles", QVariantList{QVariantMap{{"imageData", png}, {"name", "a"}}});
    auto *image = h.find<FileImageItem>("fileImage");
    ASSERT_TRUE(image);
    ASSERT_TRUE(QTest::qWaitFor([&] { return image->phase() == FileImageItem::Phase::Success; }, 5000));
    // The image item sits inside the view that carries fileUrl and takes the clicks, so its parent
    // is the tile used from here on.
    auto *tile = qobject_cast<QQuickItem *>(image->parent());
    ASSERT_TRUE(tile);
    // Its file is written just after it shows; a click hands that file over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->property("fileUrl").toUrl().isEmpty(); }, 5000));

    // Looked up anew on each call, because the preview is created by a click and destroyed on
    // closing. A pointer kept from one round would dangle in the next.
    auto preview = [&] { return h.find<QObject>("imagePreview"); };
    EXPECT_EQ(preview(), nullptr) << "nothing is built before a click";
    // The second round tests the other way of closing and also that a preview can be built again
    // after the first was dropped.
    for (const char *closing : {"Escape", "click"}) {
        SCOPED_TRACE(closing);
        h.click(tile);
        ASSERT_TRUE(QTest::qWaitFor([&] { return preview() && preview()->property("opened").toBool(); }, 5000));
        const QUrl shown = preview()->property("source").toUrl();
        EXPECT_TRUE(shown.isLocalFile());
        // Loads the file from disk and compares its size of 64 by 48, so an address that leads to
        // no readable image fails as well.
        EXPECT_EQ(QImage(shown.toLocalFile()).size(), picture.size()) << "the tile's own image";
        if (QByteArray(closing) == "Escape") {
            h.keyClick(Qt::Key_Escape);
        } else {
            auto *content = qvariant_cast<QQuickItem *>(preview()->property("contentItem"));
            h.click(content ? content : h.rootItem());
        }
        // Events are handled within each poll, since the object disappears only once its deferred
        // deletion has run. Being hidden is not enough; the lookup must find nothing.
        ASSERT_TRUE(QTest::qWaitFor([&] { h.settle(); return preview() == nullptr; }, 5000))
            << "closing drops the preview";
    }
}

// Records one combination and clears it, collecting what the view reports. The clear button is
// shown only while there is something to clear.
TEST(ComponentsQml, KeyRecorderRecordsAndClears)
{
    QmlHarness h;
    ASSERT_TRUE(h.loadData(qml(R"(
        KeyComboRecordingView {
            property var changes: []
            onDidChange: (combo) => changes.push(combo)
        })"))) << h.errors().toStdString();
    auto *clear = h.find<QQuickItem>("clearButton");
    ASSERT_TRUE(clear);
    EXPECT_FALSE(clear->isVisible());
    // The click starts the recording; the key press that follows is then taken as the combination.
    h.click(h.rootItem());
    h.keyClick(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(h.root()->property("changes").toStringList(), QStringList{"Ctrl+Alt+K"});
    EXPECT_EQ(h.find<QQuickItem>("comboText")->property("text").toString(), "Ctrl+Alt+K");
    EXPECT_TRUE(clear->isVisible());
    h.click(clear);
    // Clearing is reported as a change to an empty string, so an owner learns of it through the
    // same signal as a new combination.
    EXPECT_EQ(h.root()->property("changes").toStringList(), (QStringList{"Ctrl+Alt+K", ""}));
    EXPECT_FALSE(clear->isVisible());
}

// Runs the gallery as a program of its own and judges it by its exit code and the pictures it
// leaves behind. Both runs write into the same directory, which is checked at the end.
TEST(ComponentsQml, GalleryPagesRenderWithoutWarnings)
{
    test::TempDir dir;
    for (const char *filter : {"Components/", "MorphMenu/"}) {
        QProcess gallery;
        // Standard output passes straight through to the test's own, while standard error stays
        // captured for the failure message below.
        gallery.setProcessChannelMode(QProcess::ForwardedOutputChannel);
        gallery.start(QStringLiteral(VELMORA_GALLERY), {"--shots", dir.path(), "--page", filter});
        ASSERT_TRUE(gallery.waitForFinished(120000));
        EXPECT_EQ(gallery.exitCode(), 0) << filter << gallery.readAllStandardError().toStdString();
    }
    for (const char *page : {"Buttons", "Forms", "Controls", "TextEffects", "Progress", "Models", "Citations", "Inputs",
                             "Images", "Previews", "SymbolEffects", "Decorations"}) {
        const QImage light(dir.filePath(QStringLiteral("Components-%1-light.png").arg(QLatin1String(page))));
        const QImage dark(dir.filePath(QStringLiteral("Components-%1-dark.png").arg(QLatin1String(page))));
        // A missing or unreadable picture loads as a null image. Checking this first matters, as
        // two null images would otherwise only show up as equal below.
        EXPECT_FALSE(light.isNull()) << page;
        // The two pictures must differ, which a page that ignores the colour scheme would not
        // manage.
        EXPECT_NE(light, dark) << page;
    }
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("MorphMenu-MorphMenu-light.png")));
}

// Starts the gallery in its checking mode on a single page. Besides a zero exit code the output
// has to mention pages, so a program that ends early without listing anything does not pass.
TEST(ComponentsQml, GalleryBrowsingWindowListsAndLoadsItsPages)
{
    QProcess gallery;
    gallery.start(QStringLiteral(VELMORA_GALLERY), {"--check", "--page", "Components/Buttons"});
    ASSERT_TRUE(gallery.waitForFinished(60000));
    EXPECT_EQ(gallery.exitCode(), 0) << gallery.readAllStandardError().toStdString();
    EXPECT_TRUE(gallery.readAllStandardOutput().contains(" pages"));
}

#include "ComponentsQml_test.moc"
