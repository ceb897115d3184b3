/*
 * Fills a managed object context with sample records and keeps pointers to those the previews use
 * directly. The constructor inserts the plain records first, lets buildToolCallConversation add
 * the two tool call rounds through a MessageManager, and saves once at the end. A store error in
 * either step is swallowed, so the object is still usable with what is in memory. shared() wraps
 * this in one instance over the preview store.
 */
#include "Velmora/PreviewSupport/MockData.h"

#include "LLMClients/ToolCall.h"
#include "Velmora/Persistence/ManagedObjectContext.h"
#include "Velmora/Persistence/MessageManager.h"
#include "Velmora/Persistence/PersistenceController.h"
#include "Velmora/Persistence/StoreError.h"
#include "Velmora/Persistence/StoredConversation.h"
#include "Velmora/Persistence/StoredMCPServer.h"
#include "Velmora/Persistence/StoredMessage.h"
#include "Velmora/Persistence/StoredTeam.h"

#include <QCoreApplication>
#include <QUuid>

namespace velmora::preview {

namespace {

// The city is put into the JSON text without escaping, so it must not hold quotes or backslashes.
// "Shanghai" gives {"city": "Shanghai"}.
ToolCall weatherCall(const char *id, const char *city)
{
    ToolCall call;
    call.index = 0;
    call.id = QString::fromLatin1(id);
    call.function.name = QStringLiteral("get_weather");
    call.function.arguments = QStringLiteral("{\"city\": \"%1\"}").arg(QString::fromUtf8(city));
    return call;
}

} // namespace

MockData &MockData::shared()
{
    // Its records go before the store they live in closes with the
    // application object (post routines run newest first).
    static auto *const data = new std::unique_ptr<MockData>();
    if (!*data) {
        // The context is fetched before the post routine is added, so any cleanup registered while
        // the store opens runs after the records are released.
        ManagedObjectContext &context = PersistenceController::preview().viewContext();
        *data = std::make_unique<MockData>(context);
        // qAddPostRoutine takes a plain function pointer, so the lambda cannot capture; it reaches
        // data because that is static.
        qAddPostRoutine([] { data->reset(); });
    }
    return **data;
}

// Translated at each call, while the records keep the titles they got when they were built.
QStringList MockData::conversationTitles()
{
    // A user's own conversations, in the interface's language.
    return {QCoreApplication::translate("MockData", "Answer Mail"), QCoreApplication::translate("MockData", "Work Assistant"),
            QCoreApplication::translate("MockData", "Translate")};
}

MockData::MockData(ManagedObjectContext &context) : m_context(context)
{
    // The team and the titled conversations get no member here; they are reached through the
    // context.
    auto team = context.insertNew<StoredTeam>();
    team->setId(QUuid::createUuid());
    team->setDomain(teamDomain());
    team->setToken(teamToken());

    for (const QString &title : conversationTitles()) {
        auto row = context.insertNew<StoredConversation>();
        row->setId(QUuid::createUuid());
        row->setTitle(title);
    }

    // An id, unlike the rest of its fields: a conversation without one is
    // taken for the casual chat, and clearing it would clear that whole history.
    conversation = context.insertNew<StoredConversation>();
    conversation->setId(QUuid::createUuid());

    markdownCodeMessage = context.insertNew<StoredMessage>();
    markdownCodeMessage->setContent(
        QStringLiteral("Hello world sample in **Python**:\n\n```python\nprint(\"Hello World\")\n```"));
    thinkingMessage = context.insertNew<StoredMessage>();
    thinkingMessage->setReasoningContent(QStringLiteral("The user said"));

    toolCallConversation = context.insertNew<StoredConversation>();
    // Must be set before buildToolCallConversation, which dereferences the id.
    toolCallConversation->setId(QUuid::createUuid());
    toolCallConversation->setTitle(QStringLiteral("Tool Call Mockup"));
    try {
        buildToolCallConversation();
    } catch (const StoreError &) {
        // The list is filled by the builder's last statement, so it holds both tool messages or
        // none. Messages created before the failure are not removed here.
        toolMessages.clear();
    }

    mcpServer = context.insertNew<StoredMCPServer>();
    mcpServer->setTransport(QStringLiteral("stdio"));

    try {
        context.save();
    } catch (const StoreError &) {
        // The previews show the records as they are in memory.
    }
}

void MockData::buildToolCallConversation()
{
    MessageManager messages(m_context);
    const QUuid chat = *toolCallConversation->id();
    using Role = ChatMessage::Role;
    // Moves a row forward from its own creation time. The rows are made almost at once and could
    // share a time; steps growing from 1000 to 5000 keep them in the order written here. If all
    // were made at T, the second question lies at T + 3500, between the reply and the next call.
    auto offset = [](const std::shared_ptr<StoredMessage> &row, qint64 ms) { row->setCreatedAt(row->createdAt() + ms); };

    messages.createMessage(Role::user, QStringLiteral("What's the weather in Shanghai"), std::nullopt, chat, false);

    const ToolCall shanghai = weatherCall("call_shanghai", "Shanghai");
    auto asking = messages.createMessage(Role::assistant, std::nullopt, std::nullopt, chat, false);
    asking->setModel(QStringLiteral("gpt-4o"));
    asking->setToolCalls({shanghai});
    offset(asking, 1000);

    // Tied to the asking message by its id and to the call itself, then given a finished status
    // with the result text.
    auto answered = messages.createToolMessage(shanghai, asking->id(), chat);
    answered->setToolMessage(ToolMessage{ToolMessage::Status::finished, QStringLiteral("33.3C")});
    offset(answered, 2000);

    auto reply = messages.createMessage(Role::assistant, std::nullopt, std::nullopt, chat, false);
    reply->setModel(QStringLiteral("gpt-4o"));
    reply->setContent(QStringLiteral("Shanghai is Sunny"));
    offset(reply, 3000);

    auto second = messages.createMessage(Role::user, QStringLiteral("What's the weather in New York?"), std::nullopt,
                                         chat, false);
    offset(second, 3500);

    const ToolCall newYork = weatherCall("call_new_york", "New York");
    auto askingAgain = messages.createMessage(Role::assistant, std::nullopt, std::nullopt, chat, false);
    askingAgain->setModel(QStringLiteral("gpt-4o"));
    askingAgain->setToolCalls({newYork});
    offset(askingAgain, 4000);

    // The second round ends here, with no result and no reply after it, so the previews have a
    // call still waiting for the user beside a finished one.
    auto waiting = messages.createToolMessage(newYork, std::nullopt, chat);
    waiting->setToolMessage(ToolMessage{ToolMessage::Status::need_user_confirmation, std::nullopt});
    offset(waiting, 5000);

    // The order is fixed: the finished call first, the waiting one second.
    toolMessages = {answered, waiting};
}

// Each call inserts another record into the context, and nothing here removes it again.
std::shared_ptr<StoredMessage> MockData::makeMessage(ChatMessage::Role role, const QString &model, const QString &content)
{
    auto message = m_context.insertNew<StoredMessage>();
    message->setContent(content);
    message->setRole(ChatMessage::rawValue(role));
    message->setModel(model);
    return message;
}

} // namespace velmora::preview
