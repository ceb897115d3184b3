/*
 * Shows one reusable suggestion window near the caret. The first show() builds it, later calls
 * give it the current model and place it anew, and hide() leaves it in memory for the next time.
 */
#include "Velmora/AutoCompletion/QmlSuggestionWindowHost.h"

#include "Velmora/AutoCompletion/QmlAutoCompletionWindows.h"
#include "Velmora/AutoCompletion/SuggestionWindowModel.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScreen>

namespace velmora {

QmlSuggestionWindowHost::QmlSuggestionWindowHost(QQmlEngine &engine) : m_engine(engine) {}

QmlSuggestionWindowHost::~QmlSuggestionWindowHost()
{
    // The window has no other owner; the QPointer is null if it is already gone, and deleting null
    // does nothing.
    delete m_window;
}

QSize QmlSuggestionWindowHost::show(SuggestionWindowModel &model, const QRect &caret)
{
    if (!m_window) {
        if (!m_component)
            m_component = std::make_unique<QQmlComponent>(
                &m_engine, QUrl(QStringLiteral("qrc:/qt/qml/Velmora/AutoCompletion/SuggestionWindowFrame.qml")));
        QObject *object = m_component->create();
        m_window = qobject_cast<QQuickWindow *>(object);
        if (!m_window) {
            if (m_component->isError())
                qWarning().noquote() << m_component->errorString();
            delete object;
            // An invalid size tells the caller that nothing is shown. m_window stays null, so the
            // next show() tries again with the component kept.
            return {};
        }
    }
    // Set at every show, since the kept window may still hold the model of an earlier one.
    m_window->setProperty("model", QVariant::fromValue(&model));
    QScreen *screen = QGuiApplication::screenAt(caret.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    m_window->setPosition(SuggestionWindowController::position(caret, m_window->size(), screen->geometry()));
    QmlAutoCompletionWindows::roundCorners(*m_window, 15);
    m_window->show();
    m_window->raise();
    // The size is read after showing, so the caller gets the one the window has now.
    return m_window->size();
}

void QmlSuggestionWindowHost::hide()
{
    if (m_window)
        m_window->hide();
}

bool QmlSuggestionWindowHost::isVisible() const
{
    return m_window && m_window->isVisible();
}

} // namespace velmora
