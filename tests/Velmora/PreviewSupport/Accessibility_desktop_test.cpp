// Every control of the application's screens, as the gallery shows them, can
// be used through assistive technologies: whatever can be clicked or typed
// into has a role and a name, and a clickable item that is no button of Qt
// Quick Controls handles the Press action itself (the buttons' Press comes
// from the application, see AccessiblePress.h). On the virtual X server: only
// a platform with an accessibility bridge makes the controls accessible.
#include "GalleryPages.h"
#include "Velmora/PreviewSupport/PreviewScope.h"

#include "support/AtSpi.h"
#include "support/Await.h"
#include "support/qml/QmlHarness.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include <algorithm>

using namespace velmora;

namespace {

// The studies, playgrounds and assets are no screens of the application.
const char *const kNotScreens[] = {"Mockups", "Menus", "Playgrounds", "Assets"};

std::vector<std::string> screenPages()
{
    return test::galleryPages([](const char *section) {
        return std::none_of(std::begin(kNotScreens), std::end(kNotScreens), [&](const char *s) { return qstrcmp(section, s) == 0; });
    });
}

bool shown(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0.01)
            return false;
    return item->width() > 0 && item->height() > 0;
}

bool isEditableText(const QQuickItem *item)
{
    return (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"))
        && !item->property("readOnly").toBool() && item->isEnabled();
}

// The item's type and name, and those of the items around it.
QString describe(const QQuickItem *item)
{
    QStringList path;
    for (const QQuickItem *p = item; p && path.size() < 4; p = p->parentItem()) {
        QString text = QString::fromLatin1(p->metaObject()->className()).section(u'_', 0, 0);
        if (!p->objectName().isEmpty())
            text += u'(' + p->objectName() + u')';
        if (!text.startsWith(QLatin1String("QQuick")) || p == item)
            path << text;
    }
    return path.join(QStringLiteral(" in "));
}

// Roles that say the item acts when pressed.
bool isPressable(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

// What is wrong with the accessibility of one control, if anything: a
// button of Qt Quick Controls, a text field, or an item that says with its
// role that it can be pressed.
QString faultOf(QQuickItem *item)
{
    const bool button = item->inherits("QQuickAbstractButton");
    const bool field = isEditableText(item);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    if (!iface || !iface->isValid())
        return button || field ? QStringLiteral("no accessible object") : QString();
    const QAccessible::Role role = iface->role();
    if (!button && !field && !isPressable(role))
        return QString();
    if (role == QAccessible::NoRole || role == QAccessible::Client || role == QAccessible::Pane)
        return QStringLiteral("no role");
    // Qt gives a password field no name at all, whatever the QML says.
    if (iface->text(QAccessible::Name).trimmed().isEmpty() && !iface->state().passwordEdit)
        return QStringLiteral("no name");
    if (!button && !field) {
        // Qt lists Press (or Toggle) once for the role and once more when the
        // item handles Accessible's pressAction (toggleAction).
        const QStringList actions = iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
        if (actions.count(QAccessibleActionInterface::pressAction()) < 2
            && actions.count(QAccessibleActionInterface::toggleAction()) < 2)
            return QStringLiteral("Press does nothing");
    }
    return QString();
}

void audit(QQuickItem *item, QStringList &faults)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (shown(item))
        if (const QString fault = faultOf(item); !fault.isEmpty())
            faults << describe(item) + QStringLiteral(": ") + fault;
    if (item->inherits("QQuickAbstractButton"))
        return; // what a button holds is its label
    for (QQuickItem *child : item->childItems())
        audit(child, faults);
}

// What a pointer can use: buttons, fields and the other controls that take
// the keyboard, and items that say with their role that they can be pressed.
// Scroll bars are left out: the keyboard scrolls what it focuses.
bool isInteractive(QQuickItem *item)
{
    if (item->inherits("QQuickScrollBar") || item->inherits("QQuickScrollIndicator"))
        return false;
    if (item->inherits("QQuickAbstractButton") || isEditableText(item))
        return true;
    if (item->inherits("QQuickControl") && !item->inherits("QQuickPopupItem") && !item->inherits("QQuickPane")
        && !item->inherits("QQuickStackView") && !item->inherits("QQuickLabel") && !item->inherits("QQuickScrollView")
        && !item->inherits("QQuickContainer") && (item->property("focusPolicy").toInt() & Qt::TabFocus))
        return true;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    return iface && iface->isValid() && isPressable(iface->role());
}

void collectInteractive(QQuickItem *item, QList<QQuickItem *> &found)
{
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (item != item->window()->contentItem() && shown(item) && isInteractive(item))
        found << item;
    if (item->inherits("QQuickAbstractButton"))
        return;
    for (QQuickItem *child : item->childItems())
        collectInteractive(child, found);
}

// No item of the window has the focus (a scope given the focus hands it to
// the item that had it in the scope: that item lets go of it instead).
void clearFocus(QQuickWindow *window)
{
    while (QQuickItem *focus = window->activeFocusItem()) {
        if (QObject *menu = focus->property("menu").value<QObject *>())
            menu->setProperty("currentIndex", -1);
        if (focus == window->contentItem())
            break;
        focus->setFocus(false);
        if (window->activeFocusItem() == focus)
            break;
    }
}

QQuickItem *popupItemAround(QQuickItem *item)
{
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p->inherits("QQuickPopupItem"))
            return p;
    return nullptr;
}

QQuickItem *itemViewAround(QQuickItem *item)
{
    for (QQuickItem *p = item->parentItem(); p; p = p->parentItem())
        if (p->inherits("QQuickItemView"))
            return p;
    return nullptr;
}

// Controls whose arrow keys change their value rather than the focus.
bool takesArrows(const QQuickItem *item)
{
    for (const char *type : {"QQuickSlider", "QQuickRangeSlider", "QQuickSpinBox", "QQuickComboBox", "QQuickDial",
                             "QQuickTumbler", "QQuickScrollBar"})
        if (item->inherits(type))
            return true;
    return false;
}

// The row of a list (the delegate) that item is in, if any.
QQuickItem *delegateAround(QQuickItem *item)
{
    for (QQuickItem *p = item; p && p->parentItem(); p = p->parentItem())
        if (QQuickItem *view = p->parentItem()->parentItem(); view && view->inherits("QQuickItemView"))
            return p;
    return nullptr;
}

// Whether the item is still on the page: not let go by what made it and kept
// for another use (a block view its message's column keeps out of the window
// for the next block of its kind, a list's row the list keeps for reuse,
// which it only hides). Like a row made anew, it is no control of the page.
bool stillOnPage(QQuickItem *item, QQuickWindow *window)
{
    if (item->window() != window || !item->isVisible())
        return false;
    for (QQuickItem *row = item; row && row->parentItem(); row = row->parentItem()) {
        QQuickItem *view = row->parentItem()->parentItem();
        if (!view || !view->inherits("QQuickItemView"))
            continue;
        const QPointF centre = row->mapToItem(row->parentItem(), QPointF(row->width() / 2, row->height() / 2));
        int index = -1;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, centre.x()),
                                  Q_ARG(qreal, centre.y()));
        if (index < 0)
            continue; // no row there: the list's header, footer or a section
        QQuickItem *shownThere = nullptr;
        QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, shownThere), Q_ARG(int, index));
        if (shownThere != row)
            return false;
    }
    return true;
}

// The keyboard's road through a window: the items Tab gives the focus to, one
// round from nothing focused, then in every list, tab bar or group of choices
// it reached, the items the arrow keys go to. Tab that stays put is a fault.
// Items the road made go (a list's rows made anew) are left out.
// Guarded: a list deletes the rows it scrolls away, at any later turn.
struct Road {
    QList<QPointer<QQuickItem>> tabRound; // Tab alone, once round
    QList<QPointer<QQuickItem>> all;      // with the arrow keys and the rows' controls
    QPointer<QQuickItem> modal;           // the sheet Tab went round inside, if any
};

Road walk(QQuickWindow *window, int bound, QStringList &faults)
{
    QList<QPointer<QQuickItem>> reached;
    const auto contains = [&](QQuickItem *item) { return reached.contains(QPointer<QQuickItem>(item)); };
    // A sheet or dialog open with the page has the focus: the road starts
    // there; else from nothing.
    QQuickItem *last = window->activeFocusItem();
    QQuickItem *sheet = last ? popupItemAround(last) : nullptr;
    if (sheet) {
        if (last != sheet)
            reached << last;
    } else {
        clearFocus(window);
        last = nullptr;
    }
    for (int i = 0; i < bound; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem *focus = window->activeFocusItem();
        if (!focus || focus == window->contentItem())
            break;
        if (focus == last) {
            QQuickItem *next = focus->nextItemInFocusChain(true);
            if (!next || next == focus)
                break; // nothing else to go to
            faults << describe(focus) + QStringLiteral(": keeps the Tab key");
            next->forceActiveFocus(Qt::TabFocusReason);
            focus = next;
        }
        if (contains(focus))
            break; // round the window once
        reached << focus;
        // Whether Tab goes round inside a sheet, seen as each item is reached
        // (a list's rows leave the sheet as they scroll away).
        if (reached.size() == 1)
            sheet = popupItemAround(focus);
        else if (sheet && !sheet->isAncestorOf(focus))
            sheet = nullptr;
        last = focus;
    }
    const QList<QPointer<QQuickItem>> tabRound = reached;
    QList<QQuickItem *> groups;
    for (const QPointer<QQuickItem> &start : tabRound) {
        QQuickItem *item = start;
        // The arrow keys change the value of fields, sliders and the like.
        if (!item || isEditableText(item) || takesArrows(item))
            continue;
        QQuickItem *group = itemViewAround(item);
        if (!group)
            group = item->parentItem();
        if (groups.contains(group))
            continue;
        groups << group;
        // Tab from a row of a list goes through that row's own controls
        // (a reply's actions), then out of the list.
        const auto intoRow = [&](QQuickItem *row) {
            QQuickItem *delegate = delegateAround(row);
            if (!delegate)
                return;
            for (int i = 0; i < 10; ++i) {
                QTest::keyClick(window, Qt::Key_Tab);
                QQuickItem *focus = window->activeFocusItem();
                if (!focus || !delegate->isAncestorOf(focus))
                    break;
                if (!contains(focus))
                    reached << focus;
            }
            row->forceActiveFocus(Qt::TabFocusReason);
        };
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left}) {
            if (!start)
                break;
            start->forceActiveFocus(Qt::TabFocusReason);
            intoRow(start);
            for (int i = 0; i < 30; ++i) {
                QQuickItem *before = window->activeFocusItem();
                QTest::keyClick(window, key);
                QQuickItem *focus = window->activeFocusItem();
                if (!focus || focus == before)
                    break;
                if (!contains(focus))
                    reached << focus;
                QPointer<QQuickItem> row(focus);
                intoRow(focus);
                if (!row)
                    break;
            }
        }
    }
    Road road;
    road.modal = sheet;
    for (const QPointer<QQuickItem> &item : tabRound)
        if (item)
            road.tabRound << item;
    for (const QPointer<QQuickItem> &item : reached)
        if (item)
            road.all << item;
    return road;
}

// Whether the item, or the control it stands in (a field's spin box), got
// the focus on the keyboard's road.
bool isReached(QQuickItem *item, const QList<QPointer<QQuickItem>> &reached)
{
    return std::any_of(reached.begin(), reached.end(),
                       [&](const QPointer<QQuickItem> &r) { return r && (r == item || item->isAncestorOf(r)); });
}

// Gives item the focus as the keyboard does: a control in a row of a list
// that is one stop of the Tab order gets it with its row the current one.
void focusAsTheKeyboardDoes(QQuickItem *item)
{
    // A menu's row: the arrow keys make it the menu's current one.
    if (QObject *menu = item->property("menu").value<QObject *>()) {
        for (int i = 0; i < menu->property("count").toInt(); ++i)
            if (QmlHarness::menuItemAt(menu, i) == item)
                menu->setProperty("currentIndex", i);
    }
    if (QQuickItem *row = delegateAround(item)) {
        QQuickItem *view = row->parentItem()->parentItem();
        const QPointF centre = row->mapToItem(row->parentItem(), QPointF(row->width() / 2, row->height() / 2));
        int index = -1;
        QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, centre.x()),
                                  Q_ARG(qreal, centre.y()));
        if (view->activeFocusOnTab() && index >= 0)
            view->setProperty("currentIndex", index);
    }
    item->forceActiveFocus(Qt::TabFocusReason);
}

// How many pixels of the item's surroundings differ between two shots.
int changedPixels(const QImage &a, const QImage &b, const QRect &area)
{
    int changed = 0;
    const QRect inside = area & a.rect() & b.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) > 48)
                ++changed;
        }
    return changed;
}

// The items whose focus cannot be seen: the shot with the item focused and
// the shot with nothing focused differ by less than a quarter of a line
// around it.
QStringList unseenFocus(QQuickWindow *window, const QList<QPointer<QQuickItem>> &items)
{
    QStringList faults;
    const qreal dpr = window->effectiveDevicePixelRatio();
    for (const QPointer<QQuickItem> &guarded : items) {
        QQuickItem *item = guarded;
        if (!item || !stillOnPage(item, window))
            continue; // a row the list made anew since, or let go
        // Shot at once, before a timer of the page (a field taking the focus
        // as it shows) can move the focus on.
        focusAsTheKeyboardDoes(item);
        // Said with a fault: which of the focus, the ring and the place was
        // missing when the shot was taken.
        const QQuickItem *ring = window->contentItem()->findChild<QQuickItem *>(QStringLiteral("focusRing"));
        const QString state = QStringLiteral("focus %1, ring %2, window %3x%4, active %5")
                                  .arg(item->hasActiveFocus() ? u"held" : u"not held")
                                  .arg(!ring ? QStringLiteral("none")
                                       : ring->isVisible()
                                           ? QStringLiteral("at %1,%2 %3x%4")
                                                 .arg(ring->x())
                                                 .arg(ring->y())
                                                 .arg(ring->width())
                                                 .arg(ring->height())
                                           : QStringLiteral("hidden"))
                                  .arg(window->width())
                                  .arg(window->height())
                                  .arg(window->isActive() ? u"yes" : u"no");
        const QImage focused = window->grabWindow();
        // At once: a sheet takes the focus back on its next turn.
        clearFocus(window);
        const QImage plain = window->grabWindow();
        if (!guarded)
            continue; // scrolled away as it took the focus
        // Round the item, or the part it shows its focus round (a field's panel).
        const QQuickItem *shows = item->property("focusRingItem").value<QQuickItem *>();
        if (!shows)
            shows = item;
        QRectF area = shows->mapRectToScene(QRectF(0, 0, shows->width(), shows->height())).adjusted(-5, -5, 5, 5);
        area &= QRectF(0, 0, window->width(), window->height());
        const QRect pixels(QPoint(qFloor(area.left() * dpr), qFloor(area.top() * dpr)),
                           QPoint(qCeil(area.right() * dpr) - 1, qCeil(area.bottom() * dpr) - 1));
        const int needed = std::max(8, int((pixels.width() + pixels.height()) / 2));
        if (const int changed = changedPixels(focused, plain, pixels); changed < needed)
            faults << describe(item)
                          + QStringLiteral(": no visible focus (%1 pixels change in %2,%3 %4x%5; %6)")
                                .arg(changed)
                                .arg(pixels.x())
                                .arg(pixels.y())
                                .arg(pixels.width())
                                .arg(pixels.height())
                                .arg(state);
    }
    return faults;
}

class ScreenAccessibility : public ::testing::TestWithParam<std::string> {
protected:
    static void SetUpTestSuite()
    {
        scope = new preview::PreviewScope;
        // As when a screen reader runs: the bridge follows the bus's switch.
        ASSERT_TRUE(test::AtSpi::enable());
        ASSERT_TRUE(test::spinUntil([] { return QAccessible::isActive(); }));
    }
    static void TearDownTestSuite()
    {
        delete scope;
        scope = nullptr;
    }
    static preview::PreviewScope *scope;
};

preview::PreviewScope *ScreenAccessibility::scope = nullptr;

} // namespace

TEST_P(ScreenAccessibility, EveryControlHasARoleANameAndAPress)
{
    const gallery::PageEntry *entry = test::galleryPage(GetParam());
    ASSERT_NE(entry, nullptr);
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QString::fromUtf8(entry->url)))) << h.errors().toStdString();
    h.settle();
    QStringList faults;
    QQuickItem *root = h.window()->contentItem();
    while (root->parentItem())
        root = root->parentItem();
    audit(root, faults);
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The keyboard alone reaches every control of the page, in one Tab order (and
// with the arrow keys inside lists and groups of choices), and each shows
// that it has the focus, in the light and the dark appearance.
TEST_P(ScreenAccessibility, EveryControlIsInTheTabOrderAndShowsItsFocus)
{
    const gallery::PageEntry *entry = test::galleryPage(GetParam());
    ASSERT_NE(entry, nullptr);
    QmlHarness h;
    ASSERT_TRUE(h.load(QUrl(QString::fromUtf8(entry->url)))) << h.errors().toStdString();
    h.settle();
    QQuickWindow *window = h.window();
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window)) << "the keyboard goes to the active window";
    h.settle();

    QList<QQuickItem *> shownControls;
    collectInteractive(window->contentItem(), shownControls);
    const QList<QPointer<QQuickItem>> before(shownControls.begin(), shownControls.end());
    QStringList faults;
    const Road road = walk(window, int(shownControls.size()) * 2 + 10, faults);
    const QList<QPointer<QQuickItem>> &reached = road.all;
    // The controls the page showed, except those the keys made go (a row a
    // list made anew or let go as it scrolled).
    QList<QPointer<QQuickItem>> controls;
    for (const QPointer<QQuickItem> &control : before)
        if (control && stillOnPage(control, window))
            controls << control;
    // Under an open modal sheet only the sheet can be used.
    if (QQuickItem *modal = road.modal)
        controls.erase(std::remove_if(controls.begin(), controls.end(),
                                      [&](const QPointer<QQuickItem> &c) { return !c || !modal->isAncestorOf(c); }),
                       controls.end());
    QList<QPointer<QQuickItem>> seen;
    for (const QPointer<QQuickItem> &control : controls) {
        if (control && !isReached(control, reached))
            faults << describe(control) + QStringLiteral(": outside the Tab order");
    }
    for (const QPointer<QQuickItem> &item : reached)
        if (item && std::any_of(controls.begin(), controls.end(), [&](const QPointer<QQuickItem> &c) {
                return c && (c == item || c->isAncestorOf(item));
            }))
            seen << item;
    faults << unseenFocus(window, seen);
    h.setDark(true);
    for (const QString &fault : unseenFocus(window, seen))
        faults << fault + QStringLiteral(" (dark)");
    faults.removeDuplicates();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gallery, ScreenAccessibility, ::testing::ValuesIn(screenPages()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return test::testNameOf(info.param); });
