#pragma once

// The autocompletion's windows in Qt Quick: the loading window at the caret
// (never focused), the notice there when an answer could not go into the
// field (or the field cannot be read), and the result window, made from the module's QML on the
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
    void showUnwrittenAnswer(const QRect &caret, const QString &answer, WriteOutcome outcome) override;
    void showUnreadableNotice(const QRect &near) override;
    void showCaretUnknownNotice(const QRect &near) override;
    void showFloatWindow(AutoCompletionFloatWindow &model) override;
    void closeFloatWindow() override;
    bool isFloatWindowVisible() const override;

    QQuickWindow *floatWindow() const { return m_floatWindow; }
    QQuickWindow *noticeWindow() const { return m_notice; }

    // How long the notice of a field that cannot be read (or whose caret cannot) stays up.
    static constexpr int noticeMs = 6000;

    // A window's shape with rounded corners, so that no square corner shows
    // where the desktop composites nothing.
    static void roundCorners(QWindow &window, int radius);

private:
    QQuickWindow *create(std::unique_ptr<QQmlComponent> &component, const char *file, const QVariantMap &properties);

    QQmlEngine &m_engine;
    QQuickWindow *showNotice(const QRect &caret, const QString &message, const QString &answer);
    // A notice without Copy near the middle of the area, closing by itself after noticeMs.
    void showPassingNotice(const QRect &near, const QString &message);

    std::unique_ptr<QQmlComponent> m_loadingComponent;
    std::unique_ptr<QQmlComponent> m_noticeComponent;
    // One notice at a time: a new one replaces the last.
    QPointer<QQuickWindow> m_notice;
    std::unique_ptr<QQmlComponent> m_floatComponent;
    QPointer<QQuickWindow> m_floatWindow;
};

} // namespace velmora
