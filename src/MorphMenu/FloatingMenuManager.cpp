/*
 * Keeps the open menu panels by menu id and links them into cascades through their parents' ids.
 * show builds, places and registers a panel; an outside press, Escape or a call to dismiss leads
 * to dismissLevel, which notes the time, closes the panel and then runs its callback. The noted
 * time makes show refuse the same menu for a short while. An application-wide event filter,
 * installed with the first panel, numbers mouse presses so that a label can tell whether its own
 * press closed its menu.
 */
#include "MorphMenu/FloatingMenuManager.h"

#include "MorphMenu/FloatingMenuPanel.h"
#include "MorphMenu/FloatingMenuPlacement.h"
#include "MorphMenu/OptionallyTransformed.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QScreen>

namespace velmora {

namespace {

// The panel's backing: the content on the menu's rounded, shadowed background
// (MenuBackground.qml of this module), when a QML engine is at hand.
std::optional<QQuickItem *> menuBackground(QQmlEngine *engine, QQuickItem *content)
{
    // Without an engine, or when loading fails below, the caller gets nullopt and the menu appears
    // without this backing.
    if (!engine)
        return std::nullopt;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/qt/qml/MorphMenu/MenuBackground.qml")));
    QObject *object = component.createWithInitialProperties({{QStringLiteral("content"), QVariant::fromValue(content)}});
    auto *background = qobject_cast<QQuickItem *>(object);
    // The cast gives null both when nothing was created and when the root object is no item;
    // deleting a null pointer does nothing.
    if (!background) {
        qWarning("MorphMenu: the menu background failed to load: %s", qPrintable(component.errorString()));
        delete object;
        return std::nullopt;
    }
    // Keeps the QML engine's garbage collector from deleting the item; show later gives it to the
    // panel.
    QQmlEngine::setObjectOwnership(background, QQmlEngine::CppOwnership);
    return background;
}

// Each axis falls back on its own: an implicit size of 200 by 0 with an actual height of 40 gives
// 200 by 40.
QSizeF fittingSize(const QQuickItem *item)
{
    const qreal w = item->implicitWidth() > 0 ? item->implicitWidth() : item->width();
    const qreal h = item->implicitHeight() > 0 ? item->implicitHeight() : item->height();
    return {w, h};
}

} // namespace

// The clock is held as a function, and a steady one is used so that changes to the system time
// cannot stretch or shorten the reopen guard.
FloatingMenuManager::FloatingMenuManager() : m_clock([] { return std::chrono::steady_clock::now(); })
{
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state != Qt::ApplicationActive)
                applicationDeactivated();
        });
    }
}

FloatingMenuManager &FloatingMenuManager::shared()
{
    static FloatingMenuManager *manager = new FloatingMenuManager; // lives as long as the process
    return *manager;
}

FloatingMenuManager *FloatingMenuManager::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine would own the singleton and delete it, although C++ code shares
    // the same object.
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

QString FloatingMenuManager::newMenuId()
{
    return QStringLiteral("menu-%1").arg(++m_nextId);
}

bool FloatingMenuManager::show(const QString &menuId, const QString &parentMenuId, const QRectF &anchor,
                               QQuickItem *content, std::function<void()> onDismiss, QQmlComponent *label)
{
    if (!content)
        return false;
    // A press on a menu's label can dismiss the menu and still reach the label, which may then ask
    // to open it again; the guard refuses that. The content is deleted here because this function
    // takes ownership of it once it is passed in.
    if (auto last = m_lastDismissTime.find(menuId); last != m_lastDismissTime.end()) {
        if (m_clock() - *last < reopenGuard) {
            delete content;
            return false;
        }
    }
    // Replaces a panel still open under this id. Unlike a dismissal, it neither runs the old
    // callback nor starts the reopen guard.
    closePanel(menuId);

    // Counts the levels up to the root: for a menu whose parent is b, itself opened from a, depth
    // goes from 1 to 2 at b and 3 at a. A parent that is no longer open ends the walk.
    int depth = 1;
    for (QString parent = parentMenuId; !parent.isEmpty();) {
        FloatingMenuPanel *p = panel(parent);
        if (!p)
            break;
        ++depth;
        parent = p->parentMenuId();
    }
    auto *panel = new FloatingMenuPanel(menuId, parentMenuId, depth);
    panel->setParentLabel(label);
    panel->setContentMargin(shadowMargin);
    // The panel is in place before its content is built, so that the views
    // inside can ask it where in the cascade they are.
    content->setParentItem(panel->contentItem());

    // The variant holds either the background or another item; the visit reduces it to one root,
    // which is then sized and placed whichever it is.
    auto decorated = optionallyTransformed(content, [&](QQuickItem *c) { return menuBackground(qmlEngine(c), c); });
    QQuickItem *root = std::visit([](QQuickItem *item) { return item; }, decorated);
    root->setParentItem(panel->contentItem());
    // A visual parent does not own its items: the panel does, so that they
    // are deleted with it.
    content->setParent(panel);
    root->setParent(panel);
    const QSizeF size = fittingSize(root);
    root->setSize(size);
    root->setPosition(QPointF(shadowMargin, shadowMargin));

    // The centre of the anchor decides the screen. If it lies on none, the primary screen is used,
    // and with no screen at all the available area is an empty rectangle.
    QScreen *screen = QGuiApplication::screenAt(anchor.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRectF available = screen ? QRectF(screen->availableGeometry()) : QRectF();
    const QRectF placed = FloatingMenuPlacement::place(anchor, size, !parentMenuId.isEmpty(), available);
    // Placement works with the visible menu, so the window grows by shadowMargin on each side to
    // leave room for the shadow. toAlignedRect rounds outwards: x 10.4 with width 100 becomes 10
    // with width 101, so no edge is cut off.
    panel->setGeometry(placed.toAlignedRect().marginsAdded(QMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin)));
    // Later size changes of the content (rows loaded after opening) resize the panel.
    connect(root, &QQuickItem::implicitHeightChanged, panel, [panel, root] {
        // Width is read again as well, though only a height change triggers this. The panel is
        // resized but not placed anew. As the connection's context, it also ends the connection
        // when it is destroyed.
        const QSizeF s = fittingSize(root);
        root->setSize(s);
        panel->resize(qRound(s.width()) + 2 * shadowMargin, qRound(s.height()) + 2 * shadowMargin);
    });

    m_dismissCallbacks.insert(menuId, std::move(onDismiss));
    m_panels.insert(menuId, panel);
    // Must follow the insertion, since updateFilter does nothing while no panel is registered.
    updateFilter();
    panel->show();
    Q_EMIT panelsChanged();
    return true;
}

bool FloatingMenuManager::show(const QString &menuId, const QString &parentMenuId, const QRectF &anchor,
                               QQmlComponent *content, const QJSValue &onDismiss, QQmlComponent *label)
{
    if (!content)
        return false;
    // The same guard as in the other overload, tested before the component is instantiated so that
    // a refused menu builds no content.
    if (auto last = m_lastDismissTime.find(menuId); last != m_lastDismissTime.end()) {
        if (m_clock() - *last < reopenGuard)
            return false;
    }
    QQmlContext *context = content->creationContext();
    if (!context)
        context = qmlContext(content);
    QObject *object = content->create(context);
    auto *item = qobject_cast<QQuickItem *>(object);
    if (!item) {
        qWarning("MorphMenu: a menu's content must be an item: %s", qPrintable(content->errorString()));
        delete object;
        return false;
    }
    // The item now belongs to C++; the overload called next either deletes it or gives it to the
    // panel.
    QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
    // The script value is captured by copy and tested when the menu is dismissed, so a value that
    // is not a function simply means no callback.
    return show(menuId, parentMenuId, anchor, item, [onDismiss]() mutable {
        if (onDismiss.isCallable())
            onDismiss.call();
    }, label);
}

void FloatingMenuManager::dismiss(const QString &menuId)
{
    // An unknown or already closed menu is ignored, so it neither restarts the reopen guard nor
    // runs a callback.
    if (!m_panels.contains(menuId))
        return;
    dismissLevel(menuId);
}

// The callback comes last, when the panel is already unregistered and the time noted, so it sees
// the menu as closed. Taking it out of the map first makes it run at most once, even if it calls
// dismiss again. Submenus are not closed here.
void FloatingMenuManager::dismissLevel(const QString &menuId)
{
    m_lastDismissTime.insert(menuId, m_clock());
    closePanel(menuId);
    if (auto callback = m_dismissCallbacks.take(menuId))
        callback();
}

void FloatingMenuManager::closePanel(const QString &menuId)
{
    // Taken out of the map before closing, so code that runs during close no longer finds it.
    // deleteLater is used because the call may come from within one of the panel's own events.
    if (QPointer<FloatingMenuPanel> panel = m_panels.take(menuId)) {
        panel->close();
        panel->deleteLater();
        Q_EMIT panelsChanged();
    }
    updateFilter();
}

void FloatingMenuManager::dismissAll()
{
    // Works on a copy of the ids, because a dismiss callback may close other menus; the check
    // below skips those already gone.
    const QStringList ids = m_panels.keys();
    for (const QString &id : ids) {
        if (m_panels.contains(id))
            dismissLevel(id);
    }
}

bool FloatingMenuManager::isMouseInsidePanel(const QString &menuId) const
{
    FloatingMenuPanel *p = panel(menuId);
    return p && p->contentGeometry().contains(QCursor::pos());
}

bool FloatingMenuManager::hasPanel(const QString &menuId) const
{
    return m_panels.contains(menuId);
}

// True only if the press with exactly this serial closed the menu, so an older dismissal does not
// count.
bool FloatingMenuManager::dismissedByPress(const QString &menuId, int serial) const
{
    auto it = m_dismissPress.find(menuId);
    return it != m_dismissPress.end() && *it == serial;
}

FloatingMenuPanel *FloatingMenuManager::panel(const QString &menuId) const
{
    return m_panels.value(menuId);
}

QList<FloatingMenuPanel *> FloatingMenuManager::panels() const
{
    QList<FloatingMenuPanel *> out;
    for (const auto &p : m_panels)
        if (p)
            out.append(p);
    return out;
}

bool FloatingMenuManager::insideCascade(const QString &menuId, const QPointF &globalPos) const
{
    // With submenu b opened from a, a point inside b counts for both, as the walk goes from b up
    // to a. A point only inside a does not count for b, so a press there closes b and keeps a.
    for (const auto &p : m_panels) {
        if (!p || !QRectF(p->contentGeometry()).contains(globalPos))
            continue;
        // Inside this panel, or inside a submenu opened from it (at any depth).
        for (FloatingMenuPanel *level = p; level; level = panel(level->parentMenuId())) {
            if (level->menuId() == menuId)
                return true;
        }
    }
    return false;
}

void FloatingMenuManager::updateFilter()
{
    // Installed with the first menu and kept: presses are counted also while
    // no menu is open, so a label never mistakes an old press for its own.
    if (m_filtering || m_panels.isEmpty())
        return;
    m_filtering = true;
    QCoreApplication::instance()->installEventFilter(this);
}

bool FloatingMenuManager::eventFilter(QObject *watched, QEvent *event)
{
    // Every event reaches a window first and its items after; look at it once.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Counted for every button and before the early return, so that the serial moves on even
        // when the press cannot dismiss anything.
        ++m_pressSerial;
        if (m_panels.isEmpty() || (mouse->button() != Qt::LeftButton && mouse->button() != Qt::RightButton))
            return false;
        const QPointF pos = mouse->globalPosition();
        const QStringList ids = m_panels.keys();
        for (const QString &id : ids) {
            if (m_panels.contains(id) && !insideCascade(id, pos)) {
                // Recorded before dismissing, so the callback can already ask dismissedByPress
                // about this press.
                m_dismissPress.insert(id, m_pressSerial);
                dismissLevel(id);
            }
        }
        return false; // the click still reaches what was clicked
    }
    case QEvent::KeyPress:
        // Escape closes the whole cascade and is consumed; with no menu open it passes through to
        // the window.
        if (!m_panels.isEmpty() && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            dismissAll();
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace velmora
