#pragma once

// The suggestion window in Qt Quick, made on first show from the module's QML
// on the application's engine and kept (hidden) between showings.

#include "Velmora/AutoCompletion/SuggestionWindowController.h"

#include <QPointer>
#include <QQuickWindow>

#include <memory>

class QQmlComponent;
class QQmlEngine;

namespace velmora {

class QmlSuggestionWindowHost final : public SuggestionWindowHost {
public:
    explicit QmlSuggestionWindowHost(QQmlEngine &engine);
    ~QmlSuggestionWindowHost() override;

    QSize show(SuggestionWindowModel &model, const QRect &caret) override;
    void hide() override;
    bool isVisible() const override;
    QQuickWindow *window() const { return m_window; }

private:
    QQmlEngine &m_engine;
    std::unique_ptr<QQmlComponent> m_component;
    QPointer<QQuickWindow> m_window;
};

} // namespace velmora
