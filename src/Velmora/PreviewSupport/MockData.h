#pragma once

// The sample records of the design previews, in an in-memory store of their
// own (PersistenceController::preview()), never in the user's: a conversation
// with nothing in it but its id, a conversation with two rounds of tool calls
// and their tool messages, a message with a Markdown code sample, one with
// reasoning, an MCP server, and for the lists a team and three titled
// conversations. The team's server is at "https://team.invalid", a name that
// never resolves, with a token that is plainly a sample. Main thread only.

#include "LLMClients/ChatMessage.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace velmora {

class StoredConversation;
class StoredMCPServer;
class StoredMessage;
class ManagedObjectContext;

namespace preview {

class MockData {
public:
    // Built in PersistenceController::preview() on first use.
    static MockData &shared();
    // Builds the records in context (tests use a store of their own).
    explicit MockData(ManagedObjectContext &context);
    MockData(const MockData &) = delete;
    MockData &operator=(const MockData &) = delete;

    ManagedObjectContext &context() const { return m_context; }

    std::shared_ptr<StoredConversation> conversation;
    std::shared_ptr<StoredConversation> toolCallConversation;
    // The two tool messages of toolCallConversation; empty when building it failed.
    std::vector<std::shared_ptr<StoredMessage>> toolMessages;
    std::shared_ptr<StoredMessage> markdownCodeMessage;
    std::shared_ptr<StoredMessage> thinkingMessage;
    std::shared_ptr<StoredMCPServer> mcpServer;

    // A new message in the context with this role, model and content: no id,
    // no time, no conversation, not saved.
    std::shared_ptr<StoredMessage> makeMessage(ChatMessage::Role role, const QString &model, const QString &content);

    static QString teamDomain() { return QStringLiteral("https://team.invalid"); }
    static QString teamToken() { return QStringLiteral("sample-team-token-not-a-secret"); }
    static QStringList conversationTitles();

private:
    void buildToolCallConversation();

    ManagedObjectContext &m_context;
};

} // namespace preview
} // namespace velmora
