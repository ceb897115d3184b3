#pragma once

// The one owner of the quick-access panel. The panel is made from its
// (precompiled) QML the first time it is shown and kept; every show gives it
// a fresh state (empty field, no answers, the stored tab) and a router loaded
// just after, centres it on the screen with the pointer at its current size
// (450 by 400 the first time), puts it on every workspace, raises it and
// gives its field the keyboard focus. Its height then follows its content,
// its top edge staying where it is, never taller than the screen's free
// height less 100 and never closer than 50 to its bottom; while a menu of the
// panel is open the window takes the room below it (so that the menu drops
// where it was asked, not pushed over the field) and grows to hold the menu,
// and shows only the panel's rounded plate and the menu (the rest is cut
// away). Escape hides it:
// pressed in any window of this application (the key goes no further) or in
// another application (which still gets it). Hiding stops nothing: answers
// still streaming go on until the next show drops them. Main thread only.

#include "DesktopIntegration/GlobalKeyListener.h"
#include "Velmora/QuickAccess/QuickAccessState.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRect>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;

namespace velmora {

class QuickAccessSettings;

class QuickAccessWindowController : public QObject {
    Q_OBJECT
public:
    struct Environment {
        QuickAccessSessionEnvironment sessions;
        QuickAccessSettings *settings = nullptr; // QuickAccessSettings::shared()
        // The router given to each new state; throws when the store cannot be read.
        std::function<LLMRouter()> loadRouter;   // LLMRouter::load()
    };

    explicit QuickAccessWindowController(QQmlEngine &engine, QObject *parent = nullptr);
    QuickAccessWindowController(QQmlEngine &engine, Environment environment, QObject *parent = nullptr);
    ~QuickAccessWindowController() override;

    // The application's controller (set at launch), or null.
    static QuickAccessWindowController *shared();
    static void install(QuickAccessWindowController *controller);

    void show();
    void hide();
    bool isVisible() const;

    QQuickWindow *window() const { return m_window; }
    QuickAccessState *state() const { return m_state.get(); }

    // The panel's frame once its content wants fittingHeight: none when the
    // height changes by a point or less; else the same top edge and width
    // (x, y, width of frame), the height capped at the free height less 100,
    // the window moved up where its bottom would come within 50 of the free
    // area's bottom. Without a screen the height is not capped.
    static std::optional<QRect> fittedFrame(const QRect &frame, int fittingWidth, int fittingHeight,
                                            const std::optional<QRect> &available);
    // The height the window can take without moving: down to 50 above the
    // free area's bottom, at most the free height less 100.
    static int roomBelow(const QRect &frame, const QRect &available);
    // The frame of the given size centred in the free area.
    static QRect centredFrame(const QSize &size, const QRect &available);
    // What the window shows: the rounded plate of the content's height and
    // the open menus' rectangles (window coordinates).
    static QRegion shape(int width, int contentHeight, const QRegion &menus);
    // The open menus' rectangles, in window coordinates.
    QRegion openMenus() const;

Q_SIGNALS:
    void shown();
    void hidden();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void resizeToFitContent();

private:
    void watchMenus();
    bool createWindow();
    void installKeyMonitors();
    void removeKeyMonitors();
    void loadRouter(QPointer<QuickAccessState> state);

    QQmlEngine &m_engine;
    Environment m_env;
    std::unique_ptr<QQmlComponent> m_component;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_overlay;
    QList<QMetaObject::Connection> m_menuWatch;
    std::unique_ptr<QuickAccessState> m_state;
    GlobalKeyListener::Subscription m_globalMonitor;
    bool m_localMonitor = false;
};

} // namespace velmora
