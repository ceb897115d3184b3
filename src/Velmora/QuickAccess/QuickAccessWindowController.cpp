/*
 * Makes the quick-access panel's window from QML on demand, gives each showing a new state, and
 * keeps the window's frame and mask in step with its content. show() runs the sequence: window,
 * state, placement, key monitors, mapping, and last the router from a zero timer. Changes of the
 * content height and of the overlay's menus meet in resizeToFitContent(), which measures both and
 * leaves the arithmetic to the static frame functions. Escape arrives by two ways, an application
 * event filter and a global key subscription, and both end in hide().
 */
#include "Velmora/QuickAccess/QuickAccessWindowController.h"

#include "DesktopIntegration/WorkspacePlacement.h"
#include "Foundation/Error.h"
#include "Foundation/FrameClock.h"
#include "Velmora/QuickAccess/QuickAccessSettings.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cmath>

namespace velmora {

namespace {

constexpr int kCornerRadius = 15;
constexpr int kWidth = 450;
// Not owned: install() just stores the pointer, and the destructor clears it if it still names the
// dying controller.
QuickAccessWindowController *g_shared = nullptr;

// Null when there is no screen at all; show() then leaves the window's geometry alone.
QScreen *screenWithPointer()
{
    if (QScreen *screen = QGuiApplication::screenAt(QCursor::pos()))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QuickAccessWindowController::QuickAccessWindowController(QQmlEngine &engine, QObject *parent)
    : QuickAccessWindowController(engine, Environment{}, parent)
{
}

QuickAccessWindowController::QuickAccessWindowController(QQmlEngine &engine, Environment environment, QObject *parent)
    : QObject(parent), m_engine(engine), m_env(std::move(environment))
{
    // Gaps in the environment are filled once here, so the other methods use settings and
    // loadRouter without testing them.
    if (!m_env.settings)
        m_env.settings = &QuickAccessSettings::shared();
    if (!m_env.loadRouter)
        m_env.loadRouter = [] { return LLMRouter::load(); };
}

QuickAccessWindowController::~QuickAccessWindowController()
{
    removeKeyMonitors();
    if (g_shared == this)
        g_shared = nullptr;
    // The window is deleted in the body, before the members go, so the QML that refers to m_state
    // is gone before the state is.
    delete m_window;
}

QuickAccessWindowController *QuickAccessWindowController::shared()
{
    return g_shared;
}

void QuickAccessWindowController::install(QuickAccessWindowController *controller)
{
    g_shared = controller;
}

bool QuickAccessWindowController::createWindow()
{
    if (m_window)
        return true;
    if (!m_component)
        m_component = std::make_unique<QQmlComponent>(
            &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/QuickAccess/QuickAccessPanel.qml")));
    // The settings go in as an initial property so that they are there when the QML's bindings are
    // first evaluated.
    QObject *object = m_component->createWithInitialProperties(
        {{QStringLiteral("settings"), QVariant::fromValue<QObject *>(m_env.settings)}});
    m_window = qobject_cast<QQuickWindow *>(object);
    // A null object and a root that is not a window both end here. Deleting null does nothing, and
    // false makes show() give up before it touches the state.
    if (!m_window) {
        if (m_component->isError())
            qWarning().noquote() << m_component->errorString();
        delete object;
        return false;
    }
    // Connected by name because QQuickWindow itself declares no contentHeightChanged signal; this
    // needs resizeToFitContent() to stay a declared slot.
    connect(m_window, SIGNAL(contentHeightChanged()), this, SLOT(resizeToFitContent()));
    // The answers streaming in are read a frame at a time while the panel draws (see FrameClock).
    connect(m_window, &QQuickWindow::frameSwapped, &FrameClock::forCurrentThread(), &FrameClock::tick);
    m_overlay = m_window->property("overlayItem").value<QQuickItem *>();
    if (m_overlay)
        connect(m_overlay, &QQuickItem::childrenChanged, this, &QuickAccessWindowController::watchMenus);
    return true;
}

void QuickAccessWindowController::show()
{
    if (!createWindow())
        return;
    // A fresh state; the old one goes with its answers once the view has let go of it.
    std::unique_ptr<QuickAccessState> previous = std::move(m_state);
    // The old state stays alive in previous while the window's property changes over, so the view
    // is not left with a dangling pointer in between.
    m_state = std::make_unique<QuickAccessState>(m_env.sessions);
    // m_state deletes the object, so the QML engine must not collect it.
    QQmlEngine::setObjectOwnership(m_state.get(), QQmlEngine::CppOwnership);
    m_window->setProperty("quickAccessState", QVariant::fromValue<QObject *>(m_state.get()));
    if (previous)
        previous.release()->deleteLater();

    QScreen *screen = screenWithPointer();
    if (screen) {
        m_window->setScreen(screen);
        m_window->setGeometry(centredFrame(m_window->size(), screen->availableGeometry()));
    }
    resizeToFitContent(); // its shape, before it is mapped
    installKeyMonitors();
    WorkspacePlacement::showOnAllWorkspaces(*m_window);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
    QMetaObject::invokeMethod(m_window, "focusField");
    // If the window was hidden, the call before show() set just the mask; now that it is visible
    // its height can follow the content too.
    resizeToFitContent();
    Q_EMIT shown();
    // The router is loaded once the panel is on its way to the screen.
    QTimer::singleShot(0, this, [this, state = QPointer<QuickAccessState>(m_state.get())] { loadRouter(state); });
}

// Menus are items of the window's overlay while they are open; each one that
// appears, moves, grows or goes gives the window its size and shape again.
void QuickAccessWindowController::watchMenus()
{
    // childrenChanged does not say which menu came or went, so the watch is rebuilt from nothing;
    // keeping the old connections would call the slot several times for one change.
    for (const QMetaObject::Connection &connection : std::as_const(m_menuWatch))
        disconnect(connection);
    m_menuWatch.clear();
    if (!m_overlay)
        return;
    const auto menus = m_overlay->childItems();
    for (QQuickItem *menu : menus) {
        for (auto signal : {&QQuickItem::visibleChanged, &QQuickItem::xChanged, &QQuickItem::yChanged,
                            &QQuickItem::widthChanged, &QQuickItem::heightChanged})
            m_menuWatch.append(connect(menu, signal, this, &QuickAccessWindowController::resizeToFitContent));
    }
    // A menu that has left the overlay sends nothing more through this watch, so the change of
    // children itself needs a pass.
    resizeToFitContent();
}

QRegion QuickAccessWindowController::openMenus() const
{
    QRegion menus;
    if (!m_overlay)
        return menus;
    const auto items = m_overlay->childItems();
    // The rectangle is rounded outwards so that no fractional edge is cut off: a menu from x 10.4
    // to 50.2 takes 10 to 51.
    for (QQuickItem *menu : items)
        if (menu->isVisible() && menu->width() > 0 && menu->height() > 0)
            menus += menu->mapRectToScene(QRectF(0, 0, menu->width(), menu->height())).toAlignedRect();
    return menus;
}

QRegion QuickAccessWindowController::shape(int width, int contentHeight, const QRegion &menus)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, contentHeight), kCornerRadius, kCornerRadius);
    return QRegion(path.toFillPolygon().toPolygon()) + menus;
}

void QuickAccessWindowController::loadRouter(QPointer<QuickAccessState> state)
{
    // The timer holds a guarded pointer: a later show() may have replaced and destroyed this state
    // before the call came.
    if (!state)
        return;
    try {
        state->setRouter(m_env.loadRouter());
    } catch (const std::exception &e) {
        // The panel stays open without this router; the failure is just logged.
        qWarning().noquote() << QStringLiteral("Failed to setup LLM router: ") + errorMessage(e);
    }
}

void QuickAccessWindowController::hide()
{
    // The monitors go even when the window is not visible, while hidden() is sent just for a real
    // change from visible to hidden.
    removeKeyMonitors();
    if (m_window && m_window->isVisible()) {
        QMetaObject::invokeMethod(m_window, "closeMenus");
        m_window->hide();
        Q_EMIT hidden();
    }
}

bool QuickAccessWindowController::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QuickAccessWindowController::installKeyMonitors()
{
    if (!m_localMonitor) {
        qApp->installEventFilter(this);
        m_localMonitor = true;
    }
    // The scope leaves this application's own key presses to eventFilter(), so one Escape is not
    // handled twice. Repeated shows keep the subscription they have.
    if (!m_globalMonitor)
        m_globalMonitor = GlobalKeyListener::shared().subscribe(
            {Keysym::Escape}, GlobalKeyListener::Scope::OtherApplications, [this](const KeyEvent &event) {
                if (event.pressed && isVisible())
                    hide();
            });
}

void QuickAccessWindowController::removeKeyMonitors()
{
    if (m_localMonitor) {
        qApp->removeEventFilter(this);
        m_localMonitor = false;
    }
    m_globalMonitor = {};
}

// Installed on the application, so it sees the events of many kinds of object: the type is tested
// before the cast to QKeyEvent, and with the panel hidden Escape passes through.
bool QuickAccessWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // Escape in any window of ours, whatever the modifiers, hides the panel
    // and goes no further. Only window-level key events count once.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && isVisible()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        hide();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void QuickAccessWindowController::resizeToFitContent()
{
    if (!m_window)
        return;
    // Rounded up, so a content height of 320.2 gets 321 and its last row is not cut.
    const int content = int(std::ceil(m_window->property("contentHeight").toReal()));
    const QRegion menus = openMenus();
    if (isVisible()) {
        QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
        const std::optional<QRect> available = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
        // QRect's bottom() is the last row inside: a menu at y 100 with height 200 has bottom 299
        // and needs 300. With no menu the bounding rectangle is empty, its bottom is -1, and the
        // content's height wins.
        int fitting = std::max(content, menus.boundingRect().bottom() + 1);
        // A menu is placed inside the window as it is when it opens: one
        // taller than the room below its button would be pushed up over the
        // field. While one is open the window takes the room below it (only
        // the plate and the menus show), and the menu goes where it was asked.
        if (!menus.isEmpty() && available)
            fitting = std::max(fitting, roomBelow(m_window->geometry(), *available));
        if (const std::optional<QRect> frame = fittedFrame(m_window->geometry(), kWidth, fitting, available))
            m_window->setGeometry(*frame);
    }
    // Set for a hidden window too. Where the height was capped, the plate is cut to the window, so
    // its rounded bottom corners still show.
    m_window->setMask(shape(m_window->width(), std::min(content, m_window->height()), menus));
}

std::optional<QRect> QuickAccessWindowController::fittedFrame(const QRect &frame, int fittingWidth, int fittingHeight,
                                                              const std::optional<QRect> &available)
{
    if (fittingWidth <= 0 || fittingHeight <= 0)
        return std::nullopt;
    int height = fittingHeight;
    if (available)
        height = std::min(height, available->height() - 100);
    // Compared after the cap, so content growing beyond the cap causes no further change.
    if (std::abs(height - frame.height()) <= 1)
        return std::nullopt;
    int y = frame.y();
    if (available) {
        const int lowest = available->y() + available->height() - 50;
        // With a free area of 1000 from 0, lowest is 950: a frame at y 300 that wants 700 would
        // end at 1000 and moves up to 250. The cap of 900 means a moved frame starts no higher
        // than 50 below the area's top.
        if (y + height > lowest)
            y = lowest - height;
    }
    return QRect(frame.x(), y, fittingWidth, height);
}

int QuickAccessWindowController::roomBelow(const QRect &frame, const QRect &available)
{
    // For a frame at y 300 in a free area of 1000 from 0 this is min(900, 650) = 650, which ends
    // exactly at the limit fittedFrame() tests, so the window does not move. It can be negative
    // for a frame lower down; resizeToFitContent() takes the larger of it and the fitting height.
    const int lowest = available.y() + available.height() - 50;
    return std::min(available.height() - 100, lowest - frame.y());
}

QRect QuickAccessWindowController::centredFrame(const QSize &size, const QRect &available)
{
    // A 450 by 400 window in a 1920 by 1000 area at the origin has its centre at (960, 500) and
    // its corner at (735, 300).
    const QPoint centre(available.x() + available.width() / 2, available.y() + available.height() / 2);
    return QRect(QPoint(centre.x() - size.width() / 2, centre.y() - size.height() / 2), size);
}

} // namespace velmora
