#pragma once

// The desktop application: its main windows (any number, 960 by 800), its one
// settings window (720 by 600), the links it receives, and what every main
// window's appearance does (the menu-bar items, encrypted DNS, the Azure
// deployments, and the one LLM service of the process, registered once).

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include "Velmora/Shell/FramePacer.h"
#include "Velmora/Theme/QmlEngineSetup.h"

#include <functional>
#include <memory>

class QQmlEngine;
class QQmlComponent;


namespace velmora {

class DesktopApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application makes it")

    // The main window that presents app-wide sheets and receives links.
    Q_PROPERTY(QQuickWindow *lastActiveWindow READ lastActiveWindow NOTIFY lastActiveWindowChanged)
    Q_PROPERTY(int mainWindowCount READ mainWindowCount NOTIFY mainWindowsChanged)

public:
    struct Hooks {
        // Every appearance of a main window (encrypted DNS, Azure deployments, menu-bar items).
        std::function<void()> windowAppeared;
        // Once, at the first appearance: the LLM service.
        std::function<void()> firstWindowAppeared;
        // Quit, from a menu or a key sequence of any window (the event loop's end when unset).
        std::function<void()> quit;
    };

    explicit DesktopApp(QQmlEngine &engine, Hooks hooks = {}, QObject *parent = nullptr);
    ~DesktopApp() override;

    // Loads, on a worker thread, the libraries of the QML plugins the main
    // window needs and those the launch loads before it is shown (see
    // preloadLibrariesInBackground()).
    [[nodiscard]] static JoinedThread preloadLaunchLibraries();
    // Starts compiling the main window's QML and the conversation screen it
    // shows first on the engine's loading thread, imports and all, so that
    // this runs while the launch's other work goes on (which answers that
    // thread between its steps, see answerLoadingThread()); the first
    // openMainWindow() then waits only for what is left of it. Returns the
    // main window's component, owned by the engine, which says whether its
    // files still load.
    static QQmlComponent *startLoadingMainWindow(QQmlEngine &engine);
    // Readies what the first window leaves for later and the first chat that
    // shows messages needs, once the first window is on screen: compiles the
    // message list's rows on the same thread (the components belong to the
    // engine) and loads the font engines of replies set at `fontSize` here.
    static QList<QQmlComponent *> prepareFirstChat(QQmlEngine &engine, int fontSize);

    Q_INVOKABLE QQuickWindow *openMainWindow();
    // Opens (or raises) the settings window; a tab selects its page.
    Q_INVOKABLE void openSettingsWindow(const QString &tab = QString());
    // Called by a main window when it is shown.
    Q_INVOKABLE void windowAppeared(QQuickWindow *window);
    Q_INVOKABLE void quit();

    // A link of our scheme, delivered to the last active main window (one is
    // opened when there is none).
    void openLink(const QString &url);

    QList<QQuickWindow *> mainWindows() const;
    int mainWindowCount() const { return int(mainWindows().size()); }
    QQuickWindow *settingsWindow() const { return m_settingsWindow; }
    QQuickWindow *lastActiveWindow() const;

Q_SIGNALS:
    void lastActiveWindowChanged();
    void mainWindowsChanged();

private:
    QQuickWindow *create(QQmlComponent &component, const QString &name, QVariantMap properties = {});
    // "main" for the first open main window, then "main-2", "main-3", ...:
    // the lowest that no open main window holds, so a window opened in place
    // of a closed one finds what that one remembered.
    QString freeSceneId() const;

    QQmlEngine &m_engine;
    Hooks m_hooks;
    std::unique_ptr<QQmlComponent> m_mainComponent;
    std::unique_ptr<QQmlComponent> m_settingsComponent;
    QList<QPointer<QQuickWindow>> m_mainWindows;
    QPointer<QQuickWindow> m_settingsWindow;
    QPointer<QQuickWindow> m_lastActive;
    bool m_appeared = false;
    // Main windows take turns to draw when many want a frame at once.
    FramePacer m_framePacer;
};

} // namespace velmora
