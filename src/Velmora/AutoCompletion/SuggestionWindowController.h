#pragma once

// The suggestion window: Ctrl+Alt+G pressed in another application opens it
// just below the caret of the focused field (above it near the screen's
// bottom, kept inside the screen's right edge), following that field's text;
// Escape hides it, and hidden it follows nothing. Opening again follows the
// field then focused. The window never takes the focus from the application
// the user types in.
//
// One controller for the application (made at launch). Keys come from the
// passive listener; on Wayland the combination goes through the desktop
// portal (Escape cannot be watched there: close the window with the
// combination).

#include "DesktopIntegration/AccessibleElement.h"
#include "DesktopIntegration/GlobalKeyListener.h"
#include "DesktopIntegration/TextFieldObserverProtocol.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>

class QQuickWindow;

namespace velmora {

class GlobalKeyEventListener;
class SuggestionWindowModel;

// Where the suggestion window is shown; the application gives a Qt Quick one.
class SuggestionWindowHost {
public:
    virtual ~SuggestionWindowHost() = default;
    // Shows (or moves) the window over model at the top-left position; returns its size.
    virtual QSize show(SuggestionWindowModel &model, const QRect &caret) = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
};

class SuggestionWindowController : public QObject {
    Q_OBJECT
public:
    struct Environment {
        SuggestionWindowHost *host = nullptr;
        std::function<LLMRouter()> loadRouter;
        // Makes the observer of a field (the accessibility one by default).
        std::function<std::unique_ptr<TextFieldObserverProtocol>(const AccessibleElement &)> makeObserver;
        bool usePortal = false; // the desktop portal even where the passive listener works
    };

    explicit SuggestionWindowController(Environment environment, QObject *parent = nullptr);
    ~SuggestionWindowController() override;

    void handleKey(const KeyEvent &event);
    void show();
    void hide();
    // Shows the window, or hides it when it shows (the shortcut's command).
    void toggle() { isVisible() ? hide() : show(); }
    bool isVisible() const { return m_env.host && m_env.host->isVisible(); }

    TextFieldObserverProtocol *textObserver() const { return m_textObserver.get(); }
    SuggestionWindowModel *model() const { return m_model.get(); }

    // The window's top-left corner for a caret (screen coordinates, y down):
    // 5 below the caret at its left edge; 10 inside the screen's right edge
    // when it would leave it; 5 above the caret when it would leave the bottom.
    static QPoint position(const QRect &caret, const QSize &size, const QRect &screen);

private:
    Environment m_env;
    GlobalKeyListener::Subscription m_keys;
    std::unique_ptr<GlobalKeyEventListener> m_portalKeys;
    QMetaObject::Connection m_accessibilityKeys;
    std::unique_ptr<TextFieldObserverProtocol> m_textObserver;
    std::unique_ptr<SuggestionWindowModel> m_model;
};

} // namespace velmora
