#pragma once

#include "LLMClients/ChatMessage.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/ToolCall.h"
#include "Velmora/Persistence/FetchRequest.h"
#include "Velmora/Persistence/ManagedObject.h"
#include "Velmora/Persistence/ToolMessage.h"

namespace velmora {

// Entity "Message": one message of a conversation, linked to it by value
// (chatId), not by a relationship. role is "user", "assistant", "system",
// "tool" or "separator" (a context cut).
class StoredMessage : public ManagedObject {
    Q_OBJECT
public:
    enum Attribute {
        Id, ChatId, ThreadId, Role, Content, CreatedAt, Model, ReasoningContent, StopReason, ToolCallsJSON,
        ToolCallId, ToolProviderId, ImageURLs, QuotesData, PartsJSON, ReplyToId, IsStarred,
    };

    static const EntityDescription &entityDescription();
    static FetchRequest fetchRequest() { return FetchRequest{&entityDescription()}; }

    std::optional<QUuid> id() const { return uuidValue(Id); }
    void setId(const std::optional<QUuid> &value) { setUuidValue(Id, value); }
    std::optional<QUuid> chatId() const { return uuidValue(ChatId); }
    void setChatId(const std::optional<QUuid> &value) { setUuidValue(ChatId, value); }
    std::optional<QUuid> threadId() const { return uuidValue(ThreadId); }
    void setThreadId(const std::optional<QUuid> &value) { setUuidValue(ThreadId, value); }
    std::optional<QString> role() const { return stringValue(Role); }
    void setRole(const std::optional<QString> &value) { setStringValue(Role, value); }
    // The text; for a "tool" message the JSON of its tool status.
    std::optional<QString> content() const { return stringValue(Content); }
    void setContent(const std::optional<QString> &value) { setStringValue(Content, value); }
    // Milliseconds since 1970.
    qint64 createdAt() const { return integerValue(CreatedAt); }
    void setCreatedAt(qint64 value) { setIntegerValue(CreatedAt, value); }
    std::optional<QString> model() const { return stringValue(Model); }
    void setModel(const std::optional<QString> &value) { setStringValue(Model, value); }
    std::optional<QString> reasoningContent() const { return stringValue(ReasoningContent); }
    void setReasoningContent(const std::optional<QString> &value) { setStringValue(ReasoningContent, value); }
    std::optional<QString> stopReason() const { return stringValue(StopReason); }
    void setStopReason(const std::optional<QString> &value) { setStringValue(StopReason, value); }
    // JSON array of the tool calls the message carries.
    std::optional<QString> toolCallsJSON() const { return stringValue(ToolCallsJSON); }
    void setToolCallsJSON(const std::optional<QString> &value) { setStringValue(ToolCallsJSON, value); }
    std::optional<QString> toolCallId() const { return stringValue(ToolCallId); }
    void setToolCallId(const std::optional<QString> &value) { setStringValue(ToolCallId, value); }
    std::optional<QUuid> toolProviderId() const { return uuidValue(ToolProviderId); }
    void setToolProviderId(const std::optional<QUuid> &value) { setUuidValue(ToolProviderId, value); }
    // File locations of the images attached to a user message.
    QList<QUrl> imageURLs() const { return urlListValue(ImageURLs); }
    void setImageURLs(const QList<QUrl> &value) { setUrlListValue(ImageURLs, value); }
    // JSON array of the reply's citations.
    std::optional<QByteArray> quotesData() const { return dataValue(QuotesData); }
    void setQuotesData(const std::optional<QByteArray> &value) { setDataValue(QuotesData, value); }
    // The reply's ordered parts (see MessagePart); the record operations leave it empty.
    std::optional<QString> partsJSON() const { return stringValue(PartsJSON); }
    void setPartsJSON(const std::optional<QString> &value) { setStringValue(PartsJSON, value); }

    // The content read as a tool status; absent when there is no content or it
    // does not decode. Setting stores its JSON as the content (no value as the
    // JSON literal null).
    std::optional<ToolMessage> toolMessage() const;
    void setToolMessage(const std::optional<ToolMessage> &value);
    // toolCallsJSON read as tool calls; empty when absent or unreadable.
    QList<ToolCall> toolCalls() const;
    void setToolCalls(const QList<ToolCall> &value);
    // quotesData read as citations; absent when there is none or it is unreadable.
    // Setting no value stores the JSON literal null.
    std::optional<QList<MessageQuote>> quotes() const;
    void setQuotes(const std::optional<QList<MessageQuote>> &value);

private:
    friend class ManagedObject;
    StoredMessage();
};

// The stored message as the chat message sent to a model: "user" with its text
// and its images, "assistant" with its text and tool calls, "tool" with its
// text and tool-call id; any other role gives nothing. An image is read only
// when its file lies inside imageFolders (by default the application's own,
// FileHelper::imageFolders()) and can be read; others are left out.
std::optional<ChatMessage> chatMessage(const StoredMessage &message, const QStringList &imageFolders);
std::optional<ChatMessage> chatMessage(const StoredMessage &message);

} // namespace velmora
