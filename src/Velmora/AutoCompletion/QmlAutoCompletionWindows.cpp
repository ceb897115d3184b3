/*
 * Builds the autocompletion's windows from QML, places them on the right screen and manages their
 * lifetimes. Each window comes from create(), which keeps the compiled component for the next use.
 * The loading window belongs to the caller, while the notice and the result window are tracked
 * here through QPointers that turn null when the window is deleted. Buttons in the loading and
 * notice windows reach C++ through a StopRelay, whose action runs only after the press has been
 * handled.
 */
#include "Velmora/AutoCompletion/QmlAutoCompletionWindows.h"

#include "Velmora/AutoCompletion/AutoCompletionFloatWindow.h"

#include <QClipboard>
#include <QCursor>
#include <QTimer>
#include <QGuiApplication>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegion>
#include <QScreen>

namespace velmora {

namespace {

// Runs the service's stop when the loading window's button is pressed, after
// the press has been handled (stopping closes the window).
class StopRelay : public QObject {
    Q_OBJECT
public:
    StopRelay(std::function<void()> stop, QObject *parent) : QObject(parent), m_stop(std::move(stop)) {}

public Q_SLOTS:
    void fire()
    {
        // The queued call waits for the event loop, so m_stop may delete the window that owns this
        // relay. If the relay is destroyed first, Qt drops the call.
        QMetaObject::invokeMethod(
            this, [this] { if (m_stop) m_stop(); }, Qt::QueuedConnection);
    }

private:
    std::function<void()> m_stop;
};

QScreen *screenAt(const QPoint &point)
{
    if (QScreen *screen = QGuiApplication::screenAt(point))
        return screen;
    // A point can lie outside every screen, for example with a caret reported off the desktop; the
    // primary screen then stands in.
    return QGuiApplication::primaryScreen();
}

} // namespace

QmlAutoCompletionWindows::QmlAutoCompletionWindows(QQmlEngine &engine) : m_engine(engine) {}

QmlAutoCompletionWindows::~QmlAutoCompletionWindows()
{
    closeFloatWindow();
}

// Returns a window the caller must own or delete, or null when the QML fails to load or its root
// is not a window. The properties are set before creation completes, so bindings see them from the
// start.
QQuickWindow *QmlAutoCompletionWindows::create(std::unique_ptr<QQmlComponent> &component, const char *file,
                                               const QVariantMap &properties)
{
    if (!component)
        component = std::make_unique<QQmlComponent>(
            &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/AutoCompletion/") + QLatin1String(file)));
    QObject *object = component->createWithInitialProperties(properties);
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        if (component->isError())
            qWarning().noquote() << component->errorString();
        // A root object of another type would leak here otherwise; deleting null does nothing.
        delete object;
    }
    return window;
}

// The mask is cut for the window's size at this moment, so it has to be set again whenever the
// size changes, or it would clip a window that has grown.
void QmlAutoCompletionWindows::roundCorners(QWindow &window, int radius)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, window.width(), window.height()), radius, radius);
    window.setMask(QRegion(path.toFillPolygon().toPolygon()));
}

// The returned pointer owns the window: destroying it takes the window off the screen, along with
// the relay, which is the window's child. Null means no window could be made.
std::unique_ptr<QObject> QmlAutoCompletionWindows::showLoadingWindow(const QRect &caret, std::function<void()> stop)
{
    QQuickWindow *window = create(m_loadingComponent, "AutoCompleteLoadingWindow.qml", {});
    if (!window)
        return nullptr;
    auto *relay = new StopRelay(std::move(stop), window);
    // The signal is declared in QML and unknown to the C++ compiler, so it has to be connected by
    // name, and the receiver needs a real slot.
    QObject::connect(window, SIGNAL(stopRequested()), relay, SLOT(fire()));
    const QRect screen = screenAt(caret.center())->geometry();
    window->setPosition(AutoCompletionService::loadingWindowPosition(caret, window->size(), screen));
    roundCorners(*window, 10);
    window->show();
    return std::unique_ptr<QObject>(window);
}

QQuickWindow *QmlAutoCompletionWindows::showNotice(const QRect &caret, const QString &message, const QString &answer)
{
    // The old notice is deleted through the event loop, since this call may come from one of its
    // own handlers.
    if (m_notice) {
        m_notice->close();
        m_notice->deleteLater();
    }
    QQuickWindow *window = create(m_noticeComponent, "AutoCompleteNoticeWindow.qml",
                                  {{QStringLiteral("message"), message}, {QStringLiteral("answer"), answer}});
    if (!window)
        return nullptr;
    m_notice = window;
    // The guard follows this very window and not m_notice, which may already point to a newer
    // notice when the close runs.
    QPointer<QQuickWindow> guard(window);
    const auto close = [guard] {
        if (guard) {
            guard->close();
            guard->deleteLater();
        }
    };
    QObject::connect(window, SIGNAL(closeRequested()), new StopRelay(close, window), SLOT(fire()));
    QObject::connect(window, SIGNAL(copyRequested()),
                     new StopRelay([answer] { QGuiApplication::clipboard()->setText(answer); }, window), SLOT(fire()));
    // Without a caret the notice goes to the mouse pointer; the 1 by 1 size gives the placement a
    // rectangle that is not empty.
    const QRect place = caret.isEmpty() ? QRect(QCursor::pos(), QSize(1, 1)) : caret;
    const QRect screen = screenAt(place.center())->availableGeometry();
    window->setPosition(AutoCompletionService::loadingWindowPosition(place, window->size(), screen));
    roundCorners(*window, 10);
    // The notice can change its height after it is shown, and the old mask would then no longer
    // fit. The window is also the context object, so the connection ends with it.
    QObject::connect(window, &QWindow::heightChanged, window, [window] { roundCorners(*window, 10); });
    window->show();
    return window;
}

// An unconfirmed write may have reached the field, so its message says the text was not written
// again; any other outcome is reported as not written. The full answer is passed on in both cases.
void QmlAutoCompletionWindows::showUnwrittenAnswer(const QRect &caret, const QString &answer, WriteOutcome outcome)
{
    const QString message =
        outcome == WriteOutcome::unconfirmed
            ? QCoreApplication::translate("QmlAutoCompletionWindows",
                                          "The answer was written into the field, but the field does not show it as "
                                          "Velmora wrote it. It was not written again; here it is in full.")
            : QCoreApplication::translate("QmlAutoCompletionWindows",
                                          "The answer could not be written into the field. Copy it from here.");
    showNotice(caret, message, answer);
}

void QmlAutoCompletionWindows::showUnreadableNotice(const QRect &near)
{
    showPassingNotice(near, QCoreApplication::translate("QmlAutoCompletionWindows",
                                                        "This application does not share its text with the "
                                                        "accessibility bus, so Velmora cannot read a command here."));
}

void QmlAutoCompletionWindows::showCaretUnknownNotice(const QRect &near)
{
    showPassingNotice(near, QCoreApplication::translate("QmlAutoCompletionWindows",
                                                        "This field does not tell Velmora where its caret is yet, so "
                                                        "Velmora cannot read a command here. Try again in a moment."));
}

void QmlAutoCompletionWindows::showPassingNotice(const QRect &near, const QString &message)
{
    // The window the typing happens in, or nothing: the notice sits near its middle.
    const QRect place = near.isEmpty() ? QRect() : QRect(near.center(), QSize(1, 1));
    QQuickWindow *window = showNotice(place, message, QString());
    if (!window)
        return;
    QPointer<QQuickWindow> guard(window);
    // The window is the timer's context: when a newer notice has replaced and deleted it, the
    // timer goes too and cannot close the newer one.
    QTimer::singleShot(noticeMs, window, [guard] {
        if (guard) {
            guard->close();
            guard->deleteLater();
        }
    });
}

// The window only points to the model and does not own it. Any earlier result window is closed
// first, so at most one is tracked.
void QmlAutoCompletionWindows::showFloatWindow(AutoCompletionFloatWindow &model)
{
    closeFloatWindow();
    QQuickWindow *window = create(m_floatComponent, "AutoCompletionResultWindow.qml",
                                  {{QStringLiteral("model"), QVariant::fromValue(&model)}});
    if (!window)
        return;
    m_floatWindow = window;
    // Closed, the window goes at the next turn of the event loop (it may be
    // closing from one of its own handlers); a model that goes before that
    // takes it along at once, so that none of its bindings reads a model that
    // is gone.
    QObject::connect(&model, &AutoCompletionFloatWindow::aboutToBeDestroyed, window, [window] { delete window; });
    const QRect screen = screenAt(QCursor::pos())->availableGeometry();
    // On a 1920 by 1080 area at the origin the centre is (959, 539), so a 600 by 400 window goes
    // to (659, 339).
    window->setPosition(screen.center() - QPoint(window->width() / 2, window->height() / 2));
    roundCorners(*window, 10);
    QObject::connect(window, &QWindow::heightChanged, window, [window] { roundCorners(*window, 10); });
    window->show();
    window->raise();
    // Unlike the loading window and the notice, this one asks for the keyboard focus.
    window->requestActivate();
}

void QmlAutoCompletionWindows::closeFloatWindow()
{
    if (m_floatWindow) {
        m_floatWindow->close();
        m_floatWindow->deleteLater();
    }
    // Cleared at once, although the deletion is deferred, so that floatWindow() and
    // isFloatWindowVisible() no longer report the closing window.
    m_floatWindow.clear();
}

bool QmlAutoCompletionWindows::isFloatWindowVisible() const
{
    return m_floatWindow && m_floatWindow->isVisible();
}

} // namespace velmora

#include "QmlAutoCompletionWindows.moc"
