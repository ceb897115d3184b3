#include "Velmora/Shell/DesktopApp.h"

#include "Foundation/FrameClock.h"
#include "Foundation/Logger.h"
#include "Velmora/Sheets/ScreenDirectory.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>

#include <utility>

namespace velmora {

namespace {
const QUrl kMainWindow(QStringLiteral("qrc:/qt/qml/Velmora/Shell/MainWindow.qml"));
const QUrl kSettingsWindow(QStringLiteral("qrc:/qt/qml/Velmora/Shell/SettingsWindow.qml"));
const QUrl kLaunchImports(QStringLiteral("qrc:/qt/qml/Velmora/Shell/LaunchImports.qml"));
const QUrl kSidebar(QStringLiteral("qrc:/qt/qml/Velmora/Shell/Sidebar.qml"));
} // namespace

DesktopApp::DesktopApp(QQmlEngine &engine, Hooks hooks, QObject *parent)
    : QObject(parent), m_engine(engine), m_hooks(std::move(hooks))
{
}

DesktopApp::~DesktopApp()
{
    // A window still signals while it is taken down, when it is no longer a
    // QQuickWindow: this object lets go of it and stops listening first.
    QList<QPointer<QQuickWindow>> windows = std::exchange(m_mainWindows, {});
    windows.append(std::exchange(m_settingsWindow, nullptr));
    m_lastActive.clear();
    for (const auto &window : std::as_const(windows)) {
        if (!window)
            continue;
        disconnect(window, nullptr, this, nullptr);
        delete window.data();
    }
}

JoinedThread DesktopApp::preloadLaunchLibraries()
{
    // The SQLite driver of the settings and the conversations; then the
    // modules of Qt with plugins that the window imports, directly or through
    // other modules, in the order the loading thread reaches them.
    return preloadLibrariesInBackground(
        {QStringLiteral("QtQml.WorkerScript"), QStringLiteral("QtQuick.Controls"),
         QStringLiteral("QtQuick.Controls.Basic"), QStringLiteral("QtQuick.Controls.impl"),
         QStringLiteral("QtQuick.Layouts"), QStringLiteral("QtQuick.Templates"), QStringLiteral("QtQuick.Shapes"),
         QStringLiteral("Qt.labs.qmlmodels")},
        {QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/sqldrivers/libqsqlite.so")});
}

QQmlComponent *DesktopApp::startLoadingMainWindow(QQmlEngine &engine)
{
    // Asynchronous components of the engine: the synchronous ones that
    // openMainWindow() and the detail view's loader make later find the same
    // type data in the engine's cache, finished or nearly so. The modules of
    // Qt with plugins come first (LaunchImports.qml), while the launch still
    // answers the loading thread; the screen and the sidebar come last, in
    // the order the window makes them as it completes: its own object
    // creation runs meanwhile.
    QQmlComponent *mainWindow = nullptr;
    for (const QUrl &url : {kLaunchImports, kMainWindow, ScreenDirectory::url(QStringLiteral("ConversationScreen")), kSidebar}) {
        if (url.isEmpty())
            continue;
        auto *component = new QQmlComponent(&engine, url, QQmlComponent::Asynchronous, &engine);
        if (url == kMainWindow)
            mainWindow = component;
    }
    return mainWindow;
}

QList<QQmlComponent *> DesktopApp::prepareFirstChat(QQmlEngine &engine, int fontSize)
{
    QList<QQmlComponent *> rows;
    for (const char *row : {"UserMessageRow", "AssistantMessageRow", "SeparatorRow"})
        rows.append(new QQmlComponent(
            &engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/ChatScreen/%1.qml").arg(QLatin1String(row))),
            QQmlComponent::Asynchronous, &engine));
    // Font engines belong to the thread that lays the text out. The Markdown
    // library opens with the first reply parsed: opened here, it kept about
    // 0.3 MB resident in every launch, for a millisecond or two of the first
    // chat's opening.
    loadMessageFonts(fontSize);
    return rows;
}

QQuickWindow *DesktopApp::create(QQmlComponent &component, const QString &name, QVariantMap properties)
{
    if (component.isError()) {
        qWarning().noquote() << name << component.errorString();
        return nullptr;
    }
    properties.insert(QStringLiteral("app"), QVariant::fromValue(this));
    QObject *object = component.createWithInitialProperties(properties);
    auto *window = qobject_cast<QQuickWindow *>(object);
    if (!window) {
        qWarning().noquote() << name << component.errorString();
        delete object;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    return window;
}

QQuickWindow *DesktopApp::openMainWindow()
{
    if (!m_mainComponent)
        m_mainComponent = std::make_unique<QQmlComponent>(&m_engine, kMainWindow, QQmlComponent::PreferSynchronous);
    QQuickWindow *window =
        create(*m_mainComponent, QStringLiteral("main window"), {{QStringLiteral("sceneId"), freeSceneId()}});
    if (!window)
        return nullptr;
    m_mainWindows.append(window);
    m_framePacer.watch(window);
    // The replies streaming in are read a frame at a time while the window draws (see FrameClock).
    connect(window, &QQuickWindow::frameSwapped, &FrameClock::forCurrentThread(), &FrameClock::tick);
    connect(window, &QWindow::activeChanged, this, [this, w = QPointer<QQuickWindow>(window)] {
        if (w && w->isActive() && m_lastActive != w) {
            m_lastActive = w;
            Q_EMIT lastActiveWindowChanged();
        }
    });
    connect(window, &QObject::destroyed, this, [this] {
        m_mainWindows.removeAll(nullptr);
        Q_EMIT mainWindowsChanged();
        Q_EMIT lastActiveWindowChanged();
    });
    // A closed main window is gone for good, as on every desktop.
    connect(window, &QWindow::visibleChanged, this, [w = QPointer<QQuickWindow>(window)] {
        if (w && !w->isVisible())
            w->deleteLater();
    });
    // A new window is where the user looks now, before the desktop reports
    // it active: it presents the next app-wide sheet.
    if (m_lastActive != window) {
        m_lastActive = window;
        Q_EMIT lastActiveWindowChanged();
    }
    Q_EMIT mainWindowsChanged();
    window->show();
    return window;
}

QString DesktopApp::freeSceneId() const
{
    QSet<QString> taken;
    for (QQuickWindow *window : mainWindows()) {
        if (window->isVisible()) // a closed one is on its way out
            taken.insert(window->property("sceneId").toString());
    }
    QString id = QStringLiteral("main");
    for (int n = 2; taken.contains(id); ++n)
        id = QStringLiteral("main-%1").arg(n);
    return id;
}

void DesktopApp::openSettingsWindow(const QString &tab)
{
    if (!m_settingsWindow) {
        if (!m_settingsComponent)
            m_settingsComponent =
                std::make_unique<QQmlComponent>(&m_engine, kSettingsWindow, QQmlComponent::PreferSynchronous);
        m_settingsWindow = create(*m_settingsComponent, QStringLiteral("settings window"));
        if (!m_settingsWindow)
            return;
    }
    if (!m_settingsWindow->isVisible()) {
        // Each opening starts anew: on General (or the page asked for), with
        // the page built afresh.
        m_settingsWindow->setProperty("selectedTab", tab.isEmpty() ? QStringLiteral("general") : tab);
        QMetaObject::invokeMethod(m_settingsWindow, "reloadPage");
    } else if (!tab.isEmpty()) {
        m_settingsWindow->setProperty("selectedTab", tab);
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->requestActivate();
}

void DesktopApp::windowAppeared(QQuickWindow *)
{
    if (!m_appeared) {
        m_appeared = true;
        if (m_hooks.firstWindowAppeared)
            m_hooks.firstWindowAppeared();
    }
    if (m_hooks.windowAppeared)
        m_hooks.windowAppeared();
}

void DesktopApp::quit()
{
    if (m_hooks.quit)
        m_hooks.quit();
    else
        QCoreApplication::quit();
}

QList<QQuickWindow *> DesktopApp::mainWindows() const
{
    QList<QQuickWindow *> windows;
    for (const auto &window : m_mainWindows)
        if (window)
            windows.append(window);
    return windows;
}

QQuickWindow *DesktopApp::lastActiveWindow() const
{
    if (m_lastActive)
        return m_lastActive;
    const auto windows = mainWindows();
    return windows.isEmpty() ? nullptr : windows.last();
}

void DesktopApp::openLink(const QString &url)
{
    QQuickWindow *window = lastActiveWindow();
    if (!window)
        window = openMainWindow();
    if (!window)
        return;
    window->raise();
    window->requestActivate();
    QMetaObject::invokeMethod(window, "handleOpenURL", Q_ARG(QVariant, url));
}

} // namespace velmora
