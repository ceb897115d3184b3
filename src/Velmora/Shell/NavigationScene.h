#pragma once

// What the detail area of a main window shows. A chat is identified by its
// state's id, not by the state object: two states with one id are the same
// scene, and a chat never equals a stored conversation with the same id.
// Made and compared in memory only.

#include <QHashFunctions>
#include <QString>
#include <QUuid>

#include <memory>

namespace velmora {

class ConversationState;

struct NavigationScene {
    enum class Kind { chat, conversation, casualChat, newChat, imageGeneration, translation };

    Kind kind = Kind::newChat;
    // chat: the open chat's state (kept alive by the scene).
    std::shared_ptr<ConversationState> state;
    // conversation: the stored conversation's id.
    QUuid conversationId;

    static NavigationScene chat(std::shared_ptr<ConversationState> state);
    static NavigationScene conversation(const QUuid &id);
    static NavigationScene fixed(Kind kind);

    // The case name ("chat", "conversation", "casualChat", ...).
    static QString caseName(Kind kind);
    // The chat's state id, the conversation id, or null.
    QUuid identity() const;

    friend bool operator==(const NavigationScene &a, const NavigationScene &b);
    friend bool operator!=(const NavigationScene &a, const NavigationScene &b) { return !(a == b); }
};

size_t qHash(const NavigationScene &scene, size_t seed = 0);

} // namespace velmora
