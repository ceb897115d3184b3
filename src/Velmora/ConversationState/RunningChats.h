#pragma once

// Chats let go of while they still work: a window that opens another chat,
// or starts a new one, hands the chat it showed here, and its reply goes on
// to its end (and gets its title) instead of being cut. Each chat is released
// on the turn after its work has ended; chats still working when the keeper
// goes (its window closes) go with it, their replies stopped and marked so.
// Main thread.

#include <QObject>

#include <memory>
#include <vector>

namespace velmora {

class ConversationState;

class RunningChats : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RunningChats() override;

    // Keeps the chat until its work has ended; one that is idle goes at once.
    void keep(std::shared_ptr<ConversationState> chat);
    int count() const { return int(m_chats.size()); }

private:
    void release(ConversationState *chat);

    std::vector<std::shared_ptr<ConversationState>> m_chats;
};

} // namespace velmora
