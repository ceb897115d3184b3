#include "Velmora/ConversationState/RunningChats.h"

#include "Velmora/ConversationState/ConversationState.h"

#include <QTimer>

#include <algorithm>

namespace velmora {

RunningChats::~RunningChats() = default;

void RunningChats::keep(std::shared_ptr<ConversationState> chat)
{
    if (!chat || !chat->isWorking())
        return; // dropped here
    ConversationState *raw = chat.get();
    if (std::any_of(m_chats.begin(), m_chats.end(), [raw](const auto &kept) { return kept.get() == raw; }))
        return;
    m_chats.push_back(std::move(chat));
    // The end of the work is announced from inside it: the chat goes on the next turn.
    connect(raw, &ConversationState::workFinished, this, [this, raw] {
        QTimer::singleShot(0, this, [this, raw] { release(raw); });
    });
}

void RunningChats::release(ConversationState *chat)
{
    const auto it = std::find_if(m_chats.begin(), m_chats.end(), [chat](const auto &kept) { return kept.get() == chat; });
    if (it == m_chats.end() || (*it)->isWorking())
        return; // kept (a new send started meanwhile), or gone already
    std::shared_ptr<ConversationState> released = std::move(*it);
    m_chats.erase(it);
    disconnect(released.get(), nullptr, this, nullptr);
}

} // namespace velmora
