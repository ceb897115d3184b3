/*
 * Drives a QML view for UI tests through one engine that lasts as long as the harness and a host
 * that each load replaces. The accessors read from the current host and give null or empty values
 * until something is loaded. Input is sent to the host's window as synthetic events, then the view
 * is settled so that a test can check the result straight away. Pointer input also waits for a
 * drawn frame first, since it aims at item positions. The appearance is set on a shared Theme
 * instance, so it outlives a harness unless put back.
 */
#include "support/qml/QmlHarness.h"

#include "Velmora/Theme/QmlEngineSetup.h"
#include "support/Await.h"

#include <QAccessible>
#include <QDir>
#include <QTest>

#include <atomic>
#include <memory>

QmlHarness::QmlHarness()
{
    // Qt Quick takes the graphics API only before the first window is constructed, so this
    // precedes any load.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    velmora::Theme::instance().setAppearance(velmora::Theme::Appearance::Light);
    m_engine = std::make_unique<QQmlEngine>();
    velmora::setUpQmlEngine(*m_engine);
}

QmlHarness::~QmlHarness()
{
    // The view goes before the engine its objects run in, and both are gone before the Theme
    // changes, so no binding reacts to the reset.
    m_host.reset();
    m_engine.reset();
    velmora::Theme::instance().setAppearance(velmora::Theme::Appearance::Light);
}

bool QmlHarness::load(const QUrl &url, const QVariantMap &properties, QSize size)
{
    // The new host is built before the assignment destroys the old one; pointers taken from the
    // earlier view dangle afterwards.
    m_host = std::make_unique<velmora::ViewHost>(*m_engine);
    return m_host->load(url, properties, size);
}

bool QmlHarness::loadData(const QByteArray &qml, const QVariantMap &properties, QSize size)
{
    m_host = std::make_unique<velmora::ViewHost>(*m_engine);
    return m_host->loadData(qml, properties, size);
}

QString QmlHarness::errors() const
{
    return m_host ? m_host->errors() : QString();
}

QObject *QmlHarness::root() const
{
    return m_host ? m_host->root() : nullptr;
}

QQuickItem *QmlHarness::rootItem() const
{
    return m_host ? m_host->rootItem() : nullptr;
}

QQuickWindow *QmlHarness::window() const
{
    return m_host ? m_host->window() : nullptr;
}

void QmlHarness::setDark(bool dark)
{
    velmora::Theme::instance().setAppearance(dark ? velmora::Theme::Appearance::Dark
                                                  : velmora::Theme::Appearance::Light);
    // Lets the view take up the new colours before the caller grabs or inspects it.
    settle();
}

void QmlHarness::settle()
{
    if (m_host)
        m_host->settle();
}

QImage QmlHarness::grab()
{
    return m_host ? m_host->grab() : QImage();
}

QString QmlHarness::saveShot(const QString &name)
{
    const QString dir = QStringLiteral(VELMORA_BINARY_DIR "/test-shots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    grab().save(path);
    return path;
}

bool QmlHarness::waitForFrame(QQuickWindow *other)
{
    QQuickWindow *w = other ? other : window();
    // An unexposed window isn't rendered, so waiting would only use up the bound.
    if (!w || !w->isExposed())
        return false;
    // With a threaded render loop frameSwapped is emitted on the render thread, hence the direct
    // connection and the atomic. The lambda shares ownership, so the flag outlives this call if a
    // slot is still running.
    auto drawn = std::make_shared<std::atomic<bool>>(false);
    const QMetaObject::Connection connection =
        QObject::connect(w, &QQuickWindow::frameSwapped, w, [drawn] { *drawn = true; }, Qt::DirectConnection);
    // Requested after connecting, so the frame it causes can't be missed, even if nothing in the
    // scene had changed.
    w->update();
    const bool ok = velmora::test::spinUntil([&] { return drawn->load(); });
    QObject::disconnect(connection);
    return ok;
}

void QmlHarness::click(QQuickItem *item, Qt::MouseButton button, QPointF at)
{
    if (!item || !window())
        return;
    waitForFrame();
    // A point is in the item's own coordinates, and (0, 0) counts as not given: an 80 by 24 item
    // is then clicked at (40, 12).
    const QPointF local = at.isNull() ? QPointF(item->width() / 2, item->height() / 2) : at;
    QTest::mouseClick(window(), button, Qt::NoModifier, item->mapToScene(local).toPoint());
    settle();
}

void QmlHarness::hover(QQuickItem *item)
{
    if (!item || !window())
        return;
    waitForFrame();
    QTest::mouseMove(window(), item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    settle();
}

void QmlHarness::keyClick(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    if (!window())
        return;
    QTest::keyClick(window(), key, modifiers);
    settle();
}

bool QmlHarness::accessiblePress(QQuickItem *item, const QString &action)
{
    QAccessibleInterface *iface = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
    if (!actions || !actions->actionNames().contains(action))
        return false;
    actions->doAction(action);
    settle();
    return true;
}

void QmlHarness::typeText(const QString &text)
{
    if (!window())
        return;
    // Each UTF-16 unit is sent as its own press and release, carrying text but no real key code,
    // so it suits text input rather than key handlers.
    for (const QChar ch : text) {
        QTest::sendKeyEvent(QTest::Press, window(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, window(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    settle();
}

QObject *QmlHarness::openContextMenu(QQuickItem *item)
{
    if (!item)
        return nullptr;
    click(item, Qt::RightButton);
    QObject *menu = nullptr;
    // Searched after the click, so a menu created by it is found too. The class is matched by
    // name, which also covers QML types derived from it; the last match wins.
    for (QObject *child : item->findChildren<QObject *>())
        if (child->inherits("QQuickMenu"))
            menu = child;
    // opened turns true only once the enter transition has finished, so it is polled.
    const bool open = menu && velmora::test::spinUntil([&] {
        settle();
        return menu->property("opened").toBool();
    });
    return open ? menu : nullptr;
}

bool QmlHarness::popupOpen() const
{
    if (QQuickWindow *w = window())
        for (QQuickItem *child : w->contentItem()->childItems())
            if (child->inherits("QQuickOverlay"))
                return child->isVisible();
    return false;
}

QQuickItem *QmlHarness::menuItemAt(QObject *menu, int i)
{
    QQuickItem *item = nullptr;
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
    return item;
}

QStringList QmlHarness::menuShape(QObject *menu)
{
    QStringList shape;
    // Rows "Open", a marked "Pin", a separator and a submenu "Move" give "Open", "Pin*", "-",
    // "Move". Indexes without an item are skipped.
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *item = menuItemAt(menu, i);
        if (!item)
            continue;
        if (item->inherits("QQuickMenuSeparator")) {
            shape << QStringLiteral("-");
            continue;
        }
        auto *submenu = item->property("subMenu").value<QObject *>();
        const QString text = submenu ? submenu->property("title").toString() : item->property("text").toString();
        shape << text + (item->property("marked").toBool() ? QStringLiteral("*") : QString());
    }
    return shape;
}

QObject *QmlHarness::subMenuTitled(QObject *menu, const QString &title)
{
    // Looks only at this menu's own rows, not inside submenus, and the title must match exactly.
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
        QQuickItem *item = menuItemAt(menu, i);
        auto *submenu = item ? item->property("subMenu").value<QObject *>() : nullptr;
        if (submenu && submenu->property("title").toString() == title)
            return submenu;
    }
    return nullptr;
}
