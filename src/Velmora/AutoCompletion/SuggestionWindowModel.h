#pragma once

// The suggestion window's content: the field it follows (through its
// TextFieldObserverProtocol), the running batch of suggestion requests and
// the answers listed. It refreshes when first shown and, at most once every
// two seconds, when the field's text changes (the newest text of each
// interval counts). A refresh with text cancels the batch before it and loads
// the router; the request itself is not settled yet, so no model is asked and
// the list stays as it is.

#include "DesktopIntegration/TextFieldObserverProtocol.h"
#include "Velmora/AutoCompletion/SuggestionListModel.h"
#include "Velmora/Providers/BatchCompletionsSession.h"
#include "Velmora/Providers/LLMRouter.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace velmora {

class SuggestionWindowModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The suggestion window controller makes it")
    Q_PROPERTY(QString inputText READ inputText NOTIFY inputTextChanged)
    Q_PROPERTY(velmora::SuggestionListModel *responses READ responses CONSTANT)

public:
    explicit SuggestionWindowModel(TextFieldObserverProtocol *textObserver,
                                   std::function<LLMRouter()> loadRouter = {}, QObject *parent = nullptr);

    TextFieldObserverProtocol *textObserver() const { return m_textObserver; }
    QString inputText() const { return m_textObserver ? m_textObserver->inputText() : QString(); }
    SuggestionListModel *responses() { return &m_responses; }
    std::shared_ptr<BatchCompletionsSession> tasks() const { return m_tasks; }
    int refreshes() const { return m_refreshes; }

    // The first refresh, when the window is shown.
    Q_INVOKABLE void appear();
    void refreshSuggestions();

    static constexpr int throttleMs = 2000;

Q_SIGNALS:
    void inputTextChanged();

private:
    void textChanged();

    QPointer<TextFieldObserverProtocol> m_textObserver;
    std::function<LLMRouter()> m_loadRouter;
    SuggestionListModel m_responses;
    std::shared_ptr<BatchCompletionsSession> m_tasks;
    QTimer m_throttle;
    bool m_pending = false;
    int m_refreshes = 0;
};

} // namespace velmora
