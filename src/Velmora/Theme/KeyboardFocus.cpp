#include "Velmora/Theme/KeyboardFocus.h"

#include "Velmora/Theme/FocusChain.h"

#include <QAccessible>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>

namespace velmora {

namespace {

Q_LOGGING_CATEGORY(lcFocus, "velmora.focus")

// The ring lies outside the control, a point away from its edge, two wide.
constexpr qreal kRingGap = 1;
constexpr qreal kRingWidth = 2;
// Above the popups of the window's overlay.
constexpr qreal kRingZ = 2e6;
// How much of a scrolled view's edge stays between a control scrolled into
// sight and the view's border.
constexpr qreal kScrollMargin = 8;

bool isTextEditor(const QQuickItem *item)
{
    return item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit");
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

// Roles that say the item acts when pressed, and the action that does it.
QString pressActionOf(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::Link:
    case QAccessible::MenuItem:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
        return QAccessibleActionInterface::pressAction();
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return QAccessibleActionInterface::toggleAction();
    default:
        return QString();
    }
}

// Runs the Press (or Toggle) action of an item that declares one; false
// when it has none.
bool pressItem(QQuickItem *item)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(item);
    if (!iface || !iface->isValid())
        return false;
    const QString action = pressActionOf(iface->role());
    QAccessibleActionInterface *actions = iface->actionInterface();
    if (action.isEmpty() || !actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    return true;
}

QQuickItem *ringItemOf(const QQuickItem *item)
{
    if (auto *other = item->property("focusRingItem").value<QQuickItem *>())
        return other;
    return const_cast<QQuickItem *>(item);
}

// The corner radius of the item's shape: its own word for it, else its
// background's (a control's), else its own (a rectangle).
qreal cornerRadiusOf(const QQuickItem *item)
{
    bool ok = false;
    const qreal own = item->property("focusRingRadius").toReal(&ok);
    if (ok)
        return own;
    if (auto *background = item->property("background").value<QQuickItem *>()) {
        const qreal radius = background->property("radius").toReal(&ok);
        if (ok)
            return radius;
    }
    const qreal radius = item->property("radius").toReal(&ok);
    return ok ? radius : 4;
}

// Scrolls the views around item so that the whole item (as far as it fits)
// is in sight, the innermost view first.
void ensureVisible(QQuickItem *item)
{
    for (QQuickItem *view = item->parentItem(); view; view = view->parentItem()) {
        if (!view->inherits("QQuickFlickable"))
            continue;
        const QRectF r = item->mapRectToItem(view, QRectF(0, 0, item->width(), item->height()));
        const auto scroll = [&](const char *position, const char *origin, const char *extent, qreal start,
                                qreal end, qreal size, const char *before, const char *after) {
            if (end - start > size - 2 * kScrollMargin)
                end = start + size - 2 * kScrollMargin; // too big: its start in sight
            const qreal now = view->property(position).toReal();
            qreal wanted = now;
            if (start < kScrollMargin)
                wanted = now + start - kScrollMargin;
            else if (end > size - kScrollMargin)
                wanted = now + end - size + kScrollMargin;
            const qreal lowest = view->property(origin).toReal() - view->property(before).toReal();
            const qreal highest = view->property(origin).toReal() + view->property(extent).toReal()
                                + view->property(after).toReal() - size;
            wanted = std::max(lowest, std::min(wanted, highest));
            if (!qFuzzyCompare(wanted, now))
                view->setProperty(position, wanted);
        };
        scroll("contentY", "originY", "contentHeight", r.top(), r.bottom(), view->height(), "topMargin",
               "bottomMargin");
        scroll("contentX", "originX", "contentWidth", r.left(), r.right(), view->width(), "leftMargin",
               "rightMargin");
    }
}

// The keyboard's state of one window and the ring drawn in it; made with
// the window's first key press.
class WindowFocus : public QObject {
    Q_OBJECT
public:
    explicit WindowFocus(QQuickWindow *window) : QObject(window), m_window(window)
    {
        connect(window, &QQuickWindow::activeFocusItemChanged, this, &WindowFocus::focusChanged);
    }

    void setKeyboardDriven(bool on)
    {
        if (m_keyboard == on)
            return;
        m_keyboard = on;
        place();
    }

private:
    void focusChanged()
    {
        QQuickItem *item = m_window->activeFocusItem();
        if (m_keyboard && item && showsFocusRing(item))
            ensureVisible(item);
        place();
    }

    // Shows the ring around the focused item, or hides it; while it shows,
    // it follows the item frame by frame (the item scrolls, moves, resizes).
    void place()
    {
        QQuickItem *item = m_window->activeFocusItem();
        const bool wanted = m_keyboard && showsFocusRing(item);
        if (!wanted) {
            if (m_ring)
                m_ring->setVisible(false);
            disconnect(m_frames);
            m_frames = {};
            return;
        }
        if (!m_ring && !makeRing(item))
            return;
        if (!m_frames)
            m_frames = connect(m_window, &QQuickWindow::afterAnimating, this, &WindowFocus::follow);
        follow();
    }

    void follow()
    {
        QQuickItem *item = m_window->activeFocusItem();
        if (!m_ring || !item)
            return;
        qreal radius = 0;
        const QRectF ring = focusRingRect(item, &radius);
        if (ring.isEmpty()) {
            m_ring->setVisible(false);
            return;
        }
        m_ring->setPosition(ring.topLeft());
        m_ring->setSize(ring.size());
        m_ring->setProperty("radius", radius);
        m_ring->setVisible(true);
    }

    bool makeRing(QQuickItem *item)
    {
        QQmlEngine *engine = qmlEngine(m_window);
        if (!engine)
            engine = qmlEngine(item);
        if (!engine)
            return false;
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/Theme/FocusRing.qml")));
        auto *ring = qobject_cast<QQuickItem *>(component.create());
        if (!ring) {
            qCWarning(lcFocus) << "no focus ring:" << component.errorString();
            return false;
        }
        QQmlEngine::setObjectOwnership(ring, QQmlEngine::CppOwnership);
        ring->setParent(this);
        ring->setParentItem(m_window->contentItem());
        ring->setZ(kRingZ);
        ring->setEnabled(false);
        m_ring = ring;
        return true;
    }

    QQuickWindow *m_window;
    QPointer<QQuickItem> m_ring;
    QMetaObject::Connection m_frames;
    bool m_keyboard = false;
};

class KeyboardFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (auto *window = qobject_cast<QQuickWindow *>(watched); window && m_delivering == 0)
                return key(window, static_cast<QKeyEvent *>(event));
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            if (auto *window = qobject_cast<QQuickWindow *>(watched)) {
                m_keyboardLast = false;
                if (auto *state = window->findChild<WindowFocus *>(QString(), Qt::FindDirectChildrenOnly))
                    state->setKeyboardDriven(false);
            }
            return false;
        case QEvent::WindowActivate:
            // A window the keyboard opened (the settings window by Ctrl+,)
            // shows its focus at once.
            if (auto *window = qobject_cast<QQuickWindow *>(watched); window && m_keyboardLast)
                stateOf(window)->setKeyboardDriven(true);
            return false;
        default:
            return false;
        }
    }

private:
    bool key(QQuickWindow *window, QKeyEvent *event)
    {
        if (event->type() == QEvent::KeyPress && !isModifierKey(event->key())) {
            m_keyboardLast = true;
            stateOf(window)->setKeyboardDriven(true);
        }
        const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (event->type() == QEvent::KeyPress && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab)
            && !(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            const bool forward = event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier);
            QQuickItem *before = window->activeFocusItem();
            // Into a list that is one stop of the Tab order: on its row.
            if (QQuickItem *next = before ? before->nextItemInFocusChain(forward) : nullptr) {
                QQuickItem *view = FocusChain::oneStopListOf(next);
                if (view && !(view == before || view->isAncestorOf(before))) {
                    enterList(view, forward);
                    return true;
                }
            }
            if (!moveOutOfEditor(before, forward))
                deliver(window, event);
            if (window->activeFocusItem() != before)
                settleInLists(window, before, forward);
            return true;
        }
        const bool activate = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
                           && modifiers == Qt::NoModifier;
        const bool space = event->key() == Qt::Key_Space && modifiers == Qt::NoModifier;
        QQuickItem *item = window->activeFocusItem();
        if (!item || !(activate || space))
            return false;
        if (item->inherits("QQuickAbstractButton")) {
            if (!activate)
                return false; // the button's own key
            QKeyEvent press(event->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), event->isAutoRepeat());
            deliver(window, &press);
            return true;
        }
        if (isTextEditor(item) || event->type() != QEvent::KeyPress)
            return false;
        // An item of our own that can be pressed: the key is its own first
        // (its Keys handlers), then it is pressed. Not the items around it:
        // a modal popup takes every key its items leave.
        if (!takesKeyItself(item, event) && pressItem(item)) {
            event->accept();
            return true;
        }
        if (event->isAccepted())
            return true;
        deliver(window, event);
        return true;
    }

    bool takesKeyItself(QQuickItem *item, QKeyEvent *event)
    {
        ++m_delivering;
        event->setAccepted(true);
        QCoreApplication::sendEvent(item, event);
        --m_delivering;
        return event->isAccepted();
    }

    // Tab in a multi-line editor goes on to the next control, as everywhere
    // else, instead of typing a tab (no text of ours wants one), unless the
    // editor says it takes Tab (property bool acceptsTab).
    static bool moveOutOfEditor(QQuickItem *item, bool forward)
    {
        if (!item || !item->inherits("QQuickTextEdit") || item->property("readOnly").toBool()
            || item->property("acceptsTab").toBool())
            return false;
        QQuickItem *next = item->nextItemInFocusChain(forward);
        if (next && next != item)
            next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }

    // Where Tab lands in a list that is one stop of the Tab order: coming in
    // from outside, on the row the keyboard was on (the row in sight nearest
    // to it when the list scrolled since), whichever of its items Qt chose;
    // going on from the row, past the other rows' controls.
    static void settleInLists(QQuickWindow *window, QQuickItem *before, bool forward)
    {
        QQuickItem *item = window->activeFocusItem();
        QQuickItem *start = item;
        for (int steps = 0; item && steps < 1000; ++steps) {
            QQuickItem *view = FocusChain::oneStopListOf(item);
            if (!view)
                break;
            if (!before || !(view == before || view->isAncestorOf(before))) {
                enterList(view, forward);
                return;
            }
            if (!FocusChain::isInOtherRow(item))
                break;
            item = item->nextItemInFocusChain(forward);
            if (item == start)
                return;
        }
        if (item && item != start)
            item->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    }

    static void enterList(QQuickItem *view, bool forward)
    {
        const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
        auto *content = view->property("contentItem").value<QQuickItem *>();
        auto *row = view->property("currentItem").value<QQuickItem *>();
        const QRectF sight(0, 0, view->width(), view->height());
        const QRectF rect = row ? row->mapRectToItem(view, QRectF(0, 0, row->width(), row->height())) : QRectF();
        if (content && (!row || !rect.intersects(sight))) {
            // indexAt takes the content's coordinates.
            const bool above = row ? rect.bottom() <= 0 : forward;
            const QPointF at = view->mapToItem(content, QPointF(view->width() / 2, above ? 1 : view->height() - 1));
            int index = -1;
            QMetaObject::invokeMethod(view, "indexAt", Q_RETURN_ARG(int, index), Q_ARG(qreal, at.x()),
                                      Q_ARG(qreal, at.y()));
            if (index >= 0)
                view->setProperty("currentIndex", index);
            row = view->property("currentItem").value<QQuickItem *>();
        }
        if (row)
            row->forceActiveFocus(reason);
    }

    static WindowFocus *stateOf(QQuickWindow *window)
    {
        auto *state = window->findChild<WindowFocus *>(QString(), Qt::FindDirectChildrenOnly);
        return state ? state : new WindowFocus(window);
    }

    void deliver(QQuickWindow *window, QKeyEvent *event)
    {
        ++m_delivering;
        event->setAccepted(false);
        QCoreApplication::sendEvent(window, event);
        --m_delivering;
    }

    int m_delivering = 0;
    // The last input of the process came from the keyboard.
    bool m_keyboardLast = false;
};

} // namespace

bool showsFocusRing(const QQuickItem *item)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0)
        return false;
    if (item->window() && item == item->window()->contentItem())
        return false;
    for (const char *container : {"QQuickPopupItem", "QQuickOverlay", "QQuickRootItem", "QQuickLoader",
                                  "QQuickStackView", "QQuickSplitView"})
        if (item->inherits(container))
            return false;
    // A scope that holds the focus for the items in it, none of which has it.
    if (item->inherits("QQuickFocusScope") && !item->inherits("QQuickItemView"))
        return false;
    return !item->property("ownsFocusIndicator").toBool();
}

QRectF focusRingRect(const QQuickItem *item, double *radius)
{
    const QQuickItem *target = ringItemOf(item);
    const QRectF bounds = target->mapRectToScene(QRectF(0, 0, target->width(), target->height()));
    constexpr qreal outset = kRingGap + kRingWidth;
    QRectF ring = bounds.adjusted(-outset, -outset, outset, outset);
    // What the views around the item let show of it: a ring that would be cut
    // by their edge lies inside it instead.
    QRectF sight = target->window() ? QRectF(0, 0, target->window()->width(), target->window()->height())
                                    : ring;
    for (const QQuickItem *p = target->parentItem(); p; p = p->parentItem())
        if (p->clip())
            sight &= p->mapRectToScene(QRectF(0, 0, p->width(), p->height()));
    if ((bounds & sight).isEmpty())
        return {};
    ring &= sight;
    if (radius) {
        const qreal own = cornerRadiusOf(target);
        const qreal r = own > 0 ? own + outset : 0;
        *radius = std::min(r, std::min(ring.width(), ring.height()) / 2);
    }
    return ring;
}

void installKeyboardFocus()
{
    static const bool installed = [] {
        QCoreApplication::instance()->installEventFilter(new KeyboardFilter(QCoreApplication::instance()));
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace velmora

#include "KeyboardFocus.moc"
