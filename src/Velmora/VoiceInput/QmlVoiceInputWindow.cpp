/*
 * Runs the floating dictation window: makeWindow() builds it once from QML, show() places it,
 * shapes it and listens for Escape, and hide() undoes the listening and keeps the window for the
 * next time. The anchor set in show() is shared with the size handlers, which move the window as
 * its content grows. The mask is recomputed from the inner view whenever that view's geometry or
 * radius changes.
 */
#include "Velmora/VoiceInput/QmlVoiceInputWindow.h"

#include "DesktopIntegration/WorkspacePlacement.h"
#include "Velmora/VoiceInput/VoiceInputState.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegion>
#include <QScreen>

namespace velmora {

namespace {

// Calls back when the view's shape changes (the QML Rectangle's signals).
class ShapeRelay : public QObject {
    Q_OBJECT
public:
    ShapeRelay(std::function<void()> update, QObject *parent) : QObject(parent), m_update(std::move(update)) {}

public Q_SLOTS:
    void changed() { m_update(); }

private:
    std::function<void()> m_update;
};

} // namespace

QmlVoiceInputWindow::QmlVoiceInputWindow(QQmlEngine &engine) : m_engine(engine) {}

QmlVoiceInputWindow::~QmlVoiceInputWindow()
{
    // The size handlers and the relay capture this, and they go with the window, so it must not
    // outlive this object.
    delete m_window.data();
}

// For an available area of 1920 x 1040 at the origin this gives x = (1920 - 360) / 2 = 780 and y =
// 1040 - 160 - 96 = 784.
QPoint QmlVoiceInputWindow::position(const QRect &available)
{
    return {available.x() + (available.width() - size.width()) / 2,
            available.y() + available.height() - distanceFromBottom - size.height()};
}

// Returns at once when the window exists. prepare() passes null for the dictation, and show() sets
// the property later. On failure nothing is kept but the component, and the caller gets false.
bool QmlVoiceInputWindow::makeWindow(QObject *dictation)
{
    if (m_window)
        return true;
    if (!m_component)
        m_component = std::make_unique<QQmlComponent>(
            &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/VoiceInput/VoiceInputWindow.qml")));
    QObject *object = m_component->createWithInitialProperties({{QStringLiteral("dictation"),
                                                                 QVariant::fromValue(dictation)}});
    m_window = qobject_cast<QQuickWindow *>(object);
    if (!m_window) {
        if (m_component->isError())
            qWarning().noquote() << m_component->errorString();
        delete object;
        return false;
    }
    m_view = m_window->findChild<QQuickItem *>(QStringLiteral("windowView"));
    // The frame grows upwards (and from its centre): its bottom stays 160 above the screen's.
    QObject::connect(m_window, &QWindow::heightChanged, m_window, [this](int height) {
        if (m_anchor)
            m_window->setY(m_anchor->y() - height);
    });
    QObject::connect(m_window, &QWindow::widthChanged, m_window, [this](int width) {
        if (m_anchor)
            m_window->setX(m_anchor->x() - width / 2);
    });
    if (m_view) {
        // The view is known just as a QQuickItem, which has no radiusChanged() in C++, so the
        // signals are connected by name; that needs a receiver with a real slot.
        auto *relay = new ShapeRelay([this] { updateShape(); }, m_window);
        for (const char *signal : {SIGNAL(xChanged()), SIGNAL(yChanged()), SIGNAL(widthChanged()),
                                   SIGNAL(heightChanged()), SIGNAL(radiusChanged())})
            QObject::connect(m_view, signal, relay, SLOT(changed()));
    }
    return true;
}

void QmlVoiceInputWindow::prepare()
{
    makeWindow(nullptr);
}

void QmlVoiceInputWindow::show(VoiceInputState &state)
{
    m_state = &state;
    if (m_window)
        m_window->setProperty("dictation", QVariant::fromValue<QObject *>(&state));
    else if (!makeWindow(&state))
        return;
    // A window that is already up keeps its place, even if the pointer has moved to another
    // screen.
    if (!m_window->isVisible()) {
        QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            const QRect available = screen->availableGeometry();
            m_anchor = QPoint(available.x() + available.width() / 2,
                              available.y() + available.height() - distanceFromBottom);
            m_window->setPosition(m_anchor->x() - m_window->width() / 2, m_anchor->y() - m_window->height());
        }
    }
    updateShape();
    WorkspacePlacement::showOnAllWorkspaces(*m_window);
    m_window->show();
    m_window->raise();
    // The dictation may be gone when the key arrives, hence the guarded pointer. Repeats are
    // skipped, so holding Escape cancels once.
    QPointer<VoiceInputState> target = m_state;
    m_escape = GlobalKeyListener::shared().subscribe({Keysym::Escape}, GlobalKeyListener::Scope::Everywhere,
                                                     [target](const KeyEvent &event) {
                                                         if (event.pressed && !event.isRepeat && target)
                                                             target->cancel();
                                                     });
}

void QmlVoiceInputWindow::hide()
{
    // Dropping the subscription gives Escape back to the other applications' use alone.
    m_escape = {};
    if (m_window)
        m_window->hide();
}

bool QmlVoiceInputWindow::isVisible() const
{
    return m_window && m_window->isVisible();
}

void QmlVoiceInputWindow::updateShape()
{
    if (!m_window || !m_view)
        return;
    // Only the view takes clicks and shows: the rest of the window is not there.
    const QRectF rect(m_view->x(), m_view->y(), m_view->width(), m_view->height());
    const qreal radius = m_view->property("radius").toReal();
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    const QRegion region(path.toFillPolygon().toPolygon());
    // Setting the mask is skipped when the region is unchanged, as several of the view's signals
    // can arrive for one change.
    if (m_window->mask() != region)
        m_window->setMask(region);
}

} // namespace velmora

#include "QmlVoiceInputWindow.moc"
