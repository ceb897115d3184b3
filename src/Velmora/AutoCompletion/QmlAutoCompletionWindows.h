#pragma once

// The autocompletion's windows in Qt Quick: the loading window at the caret
// (never focused) and the result window, made from the module's QML on the
// application's engine, each component compiled on first use.

#include "Velmora/AutoCompletion/AutoCompletionService.h"

#include <QPointer>
#include <QQuickWindow>

#include <memory>

class QQmlComponent;
class QQmlEngine;

namespace velmora {

class QmlAutoCompletionWindows final : public AutoCompletionWindows {
public:
    explicit QmlAutoCompletionWindows(QQmlEngine &engine);
    ~QmlAutoCompletionWindows() override;

    std::unique_ptr<QObject> showLoadingWindow(const QRect &caret, std::function<void()> stop) override;
    void showFloatWindow(AutoCompletionFloatWindow &model) override;
    void closeFloatWindow() override;
    bool isFloatWindowVisible() const override;

    QQuickWindow *floatWindow() const { return m_floatWindow; }

    // A window's shape with rounded corners, so that no square corner shows
    // where the desktop composites nothing.
    static void roundCorners(QWindow &window, int radius);

private:
    QQuickWindow *create(std::unique_ptr<QQmlComponent> &component, const char *file, const QVariantMap &properties);

    QQmlEngine &m_engine;
    std::unique_ptr<QQmlComponent> m_loadingComponent;
    std::unique_ptr<QQmlComponent> m_floatComponent;
    QPointer<QQuickWindow> m_floatWindow;
};

} // namespace velmora
