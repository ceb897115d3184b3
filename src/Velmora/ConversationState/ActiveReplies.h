#pragma once

// What the open chats of this process are doing to their conversations, so
// that two windows showing the same conversation never interleave two replies
// in it and never continue the same tool round twice. Conversations are named
// by id; the casual chat (no id) is one conversation of its own. Main thread.

#include <QSet>
#include <QUuid>

#include <optional>

namespace velmora {

class ActiveReplies {
public:
    static ActiveReplies &shared();

    // Marks a send as running in the conversation; false when one already is.
    bool begin(const std::optional<QUuid> &conversation);
    void end(const std::optional<QUuid> &conversation);
    bool isActive(const std::optional<QUuid> &conversation) const;

    // Claims the continuation of the tool round of the reply threadId; false
    // when it was claimed before. A released claim can be taken again.
    bool claimContinuation(const QUuid &threadId);
    void releaseContinuation(const QUuid &threadId);

private:
    static QUuid key(const std::optional<QUuid> &conversation) { return conversation.value_or(QUuid()); }

    QSet<QUuid> m_sending;
    QSet<QUuid> m_continued;
};

} // namespace velmora
