#include "Velmora/Theme/ViewHost.h"

#include "Velmora/Theme/Theme.h"

#include <QCoreApplication>
#include <QtMath>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlIncubationController>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace velmora {

namespace {

// Items whose image is still on its way (asynchronous Image, or a provider).
bool imagesLoading(QQuickItem *item)
{
    if (!item)
        return false;
    const QVariant status = item->property("status");
    if (item->inherits("QQuickImageBase") && status.isValid() && status.toInt() == 2 /* Loading */)
        return true;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (imagesLoading(child))
            return true;
    }
    return false;
}

// Items that say their content is still being made off the main thread (a
// message whose formulas are being converted) with pendingContent: true.
bool contentPending(QQuickItem *item)
{
    if (!item)
        return false;
    if (item->property("pendingContent").toBool())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), contentPending);
}

} // namespace

ViewHost::ViewHost(QQmlEngine &engine) : m_engine(engine) {}

ViewHost::~ViewHost()
{
    // The window owns its items; a created Window is the root itself.
    if (m_root && m_root != m_window)
        delete m_root.data();
    if (m_window && !m_ownWindow)
        delete m_window.data();
    m_ownWindow.reset();
}

QQuickItem *ViewHost::rootItem() const
{
    if (auto *item = qobject_cast<QQuickItem *>(m_root))
        return item;
    return m_window ? m_window->contentItem() : nullptr;
}

QQuickWindow *ViewHost::window() const
{
    return m_window;
}

bool ViewHost::load(const QUrl &url, const QVariantMap &properties, QSize size)
{
    QQmlComponent component(&m_engine, url, QQmlComponent::PreferSynchronous);
    return finish(component, properties, size);
}

bool ViewHost::loadData(const QByteArray &qml, const QVariantMap &properties, QSize size, const QUrl &baseUrl)
{
    QQmlComponent component(&m_engine);
    component.setData(qml, baseUrl);
    return finish(component, properties, size);
}

bool ViewHost::finish(QQmlComponent &component, const QVariantMap &properties, QSize size)
{
    while (component.isLoading())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (component.isError()) {
        m_errors = component.errorString();
        return false;
    }
    QObject *object = component.createWithInitialProperties(properties);
    if (!object) {
        m_errors = component.errorString();
        return false;
    }
    m_root = object;
    if (auto *window = qobject_cast<QQuickWindow *>(object)) {
        m_window = window;
        if (size.isValid())
            window->resize(size);
        window->show();
    } else if (auto *item = qobject_cast<QQuickItem *>(object)) {
        m_ownWindow = std::make_unique<QQuickWindow>();
        m_window = m_ownWindow.get();
        m_window->setColor(Theme::instance().windowBackground());
        item->setParentItem(m_window->contentItem());
        m_fitsContent = !size.isValid();
        if (m_fitsContent)
            size = implicitSizeOf(item);
        item->setSize(size);
        m_window->resize(size);
        m_window->show();
    } else {
        m_errors = QStringLiteral("the root object is neither an Item nor a Window");
        delete object;
        return false;
    }
    settle();
    fitToContent();
    return true;
}

QSize ViewHost::implicitSizeOf(QQuickItem *item)
{
    QSize size(qCeil(item->implicitWidth()), qCeil(item->implicitHeight()));
    if (size.width() <= 0)
        size.setWidth(kDefaultSize.width());
    if (size.height() <= 0)
        size.setHeight(kDefaultSize.height());
    return size;
}

// Content that settles into another size (text laid out, images arrived) gets
// a window of that size.
void ViewHost::fitToContent()
{
    QQuickItem *item = rootItem();
    if (!m_fitsContent || !item || !m_ownWindow)
        return;
    for (int round = 0; round < 3; ++round) {
        const QSize size = implicitSizeOf(item);
        if (size == m_window->size())
            return;
        item->setSize(size);
        m_window->resize(size);
        settle();
    }
}

void ViewHost::settle()
{
    if (m_ownWindow)
        m_ownWindow->setColor(Theme::instance().windowBackground());
    // Objects the engine makes a slice per frame (rows beyond a list's view,
    // asynchronous loaders) are made at once here.
    QQmlIncubationController *incubation = m_engine.incubationController();
    auto incubating = [incubation] { return incubation && incubation->incubatingObjectCount() > 0; };
    // A few rounds catch work that queues more work (a binding that loads an
    // image that resizes a layout); images get a bounded wait of their own.
    QDeadlineTimer deadline(5000);
    QDeadlineTimer contentDeadline(30000);
    int lastIncubation = -1;
    for (int round = 0; round < 4 || round < lastIncubation + 3 || (incubating() && !deadline.hasExpired())
                        || (imagesLoading(rootItem()) && !deadline.hasExpired())
                        || (contentPending(rootItem()) && !contentDeadline.hasExpired());
         ++round) {
        if (incubating()) {
            incubation->incubateFor(100);
            lastIncubation = round;
        }
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // items a Loader let go of
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (round >= 4 && !incubating()) {
            // Let the image threads deliver without spinning.
            QEventLoop wait;
            QTimer::singleShot(5, &wait, &QEventLoop::quit);
            wait.exec();
        }
    }
}

QImage ViewHost::grab()
{
    if (!m_window)
        return {};
    settle();
    fitToContent();
    return m_window->grabWindow();
}

} // namespace velmora
