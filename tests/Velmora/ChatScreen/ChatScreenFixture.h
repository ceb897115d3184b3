#pragma once

// A chat over real parts (ChatFixture) plus rows written straight into the
// store, for the screen's view models.

#include "Velmora/ConversationState/ChatFixture.h"

#include "Velmora/ChatScreen/ConversationScreenModel.h"
#include "Velmora/ChatScreen/MessageListModel.h"
#include "Velmora/Persistence/Database.h"

#include "support/QtPrinters.h"

namespace velmora::test {

class ChatScreenFixture : public ChatFixture {
public:
    // A saved message of the conversation (none for the casual chat).
    std::shared_ptr<CDMessage> addMessage(const std::shared_ptr<CDConversation> &conversation, const QString &role,
                                          const QString &content, const std::optional<QString> &model = {},
                                          const std::optional<QUuid> &threadId = {})
    {
        auto row = context().insertNew<CDMessage>();
        row->setId(QUuid::createUuid());
        row->setChatId(conversation ? conversation->id() : std::nullopt);
        row->setRole(role);
        row->setContent(content);
        row->setModel(model);
        row->setThreadId(threadId);
        row->setCreatedAt(++m_clock);
        context().save();
        return row;
    }

    // A screen over a state of its own for the conversation, with its list loaded.
    std::unique_ptr<ConversationScreenModel> screen(const std::shared_ptr<CDConversation> &conversation)
    {
        auto model = std::make_unique<ConversationScreenModel>(context(), settings, bus);
        model->adoptOwnedState(
            std::make_shared<ConversationState>(conversation, context(), true, false, services()));
        await(model->state()->messagesStore().loadMessages());
        return model;
    }

private:
    qint64 m_clock = 1'000'000;
};

} // namespace velmora::test
