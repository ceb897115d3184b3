#pragma once

// The dictation's floating window in Qt Quick (VoiceInputWindow.qml), made on
// the application's engine ahead of the first dictation (or by it) and reused
// after. Each time it comes up from hidden it is placed on the screen with the
// pointer, on every workspace; its shape follows the rounded view, so no
// corner shows where the desktop composites nothing. While it is up, Escape pressed anywhere
// abandons the dictation (the window never has the keyboard focus itself).

#include "DesktopIntegration/GlobalKeyListener.h"
#include "Velmora/VoiceInput/VoiceInputWindowHost.h"

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace velmora {

class QmlVoiceInputWindow final : public VoiceInputWindowHost {
public:
    explicit QmlVoiceInputWindow(QQmlEngine &engine);
    ~QmlVoiceInputWindow() override;

    void prepare() override;
    void show(VoiceInputState &state) override;
    void hide() override;
    bool isVisible() const override;

    QQuickWindow *window() const { return m_window; }

    static constexpr QSize size{360, 96};
    static constexpr int distanceFromBottom = 160;
    // Where the window goes on a screen's available area.
    static QPoint position(const QRect &available);

private:
    bool makeWindow(QObject *dictation);
    void updateShape();

    QQmlEngine &m_engine;
    std::unique_ptr<QQmlComponent> m_component;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_view;
    QPointer<VoiceInputState> m_state;
    GlobalKeyListener::Subscription m_escape;
    // The middle of the frame's bottom edge, while it is placed.
    std::optional<QPoint> m_anchor;
};

} // namespace velmora
