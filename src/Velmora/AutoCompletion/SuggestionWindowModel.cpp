#include "Velmora/AutoCompletion/SuggestionWindowModel.h"

#include "LLMClients/ChatMessage.h"
#include "Velmora/Providers/LLMRequestManager.h"

namespace velmora {

SuggestionWindowModel::SuggestionWindowModel(TextFieldObserverProtocol *textObserver,
                                             std::function<LLMRouter()> loadRouter, QObject *parent)
    : QObject(parent), m_textObserver(textObserver), m_loadRouter(std::move(loadRouter))
{
    if (!m_loadRouter)
        m_loadRouter = [] { return LLMRouter::load(); };
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(throttleMs);
    connect(&m_throttle, &QTimer::timeout, this, [this] {
        if (std::exchange(m_pending, false)) {
            refreshSuggestions();
            m_throttle.start();
        }
    });
    if (m_textObserver) {
        connect(m_textObserver, &TextFieldObserverProtocol::inputTextChanged, this,
                &SuggestionWindowModel::inputTextChanged);
        connect(m_textObserver, &TextFieldObserverProtocol::textDidChange, this, &SuggestionWindowModel::textChanged);
    }
}

void SuggestionWindowModel::appear()
{
    refreshSuggestions();
}

void SuggestionWindowModel::textChanged()
{
    // Throttled, keeping the latest: the first change of a quiet spell
    // refreshes at once, later ones at the end of its two seconds.
    if (m_throttle.isActive()) {
        m_pending = true;
        return;
    }
    refreshSuggestions();
    m_throttle.start();
}

void SuggestionWindowModel::refreshSuggestions()
{
    const QString text = inputText();
    if (text.isEmpty())
        return;
    ++m_refreshes;
    if (m_tasks)
        m_tasks->cancel();
    std::optional<LLMRouter> router;
    try {
        router.emplace(m_loadRouter());
    } catch (const std::exception &) {
        return;
    }
    // Which models to ask, and with which instruction, is not decided yet:
    // the request is prepared and not sent.
    LLMRequestManager manager(std::move(*router));
    const ChatMessage message = ChatMessage::user(text);
    Q_UNUSED(manager)
    Q_UNUSED(message)
}

} // namespace velmora
