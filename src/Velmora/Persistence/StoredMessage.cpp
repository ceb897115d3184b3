/*
 * Describes the message table and turns its rows into typed values and into the message a model
 * receives. Tool status, tool calls and quotes have paired accessors over one attribute: the
 * setter serialises into it and the getter parses it anew on each call, so no decoded copy has to
 * be kept in step. Tool calls or quotes that cannot be parsed or serialised are logged and become
 * empty or absent. chatMessage() builds on these accessors, branching on the role and reading
 * image files from disk as it goes.
 */
#include "Velmora/Persistence/StoredMessage.h"

#include "Velmora/Preferences/FileHelper.h"

#include "Velmora/Persistence/EntityDescription.h"
#include "Velmora/Persistence/JsonText.h"
#include "Velmora/Persistence/StoreLogger.h"

#include "LLMClients/MessageContent.h"

#include <QFile>

namespace velmora {

StoredMessage::StoredMessage() : ManagedObject(entityDescription()) {}

const EntityDescription &StoredMessage::entityDescription()
{
    using T = AttributeType;
    // The attributes stand in the same order as the Attribute enum that the accessors use, so a
    // new one needs the same place in both. Being static, the description is built once and keeps
    // one address, which fetch requests point to.
    static const EntityDescription entity{
        "Message",
        1,
        {
            {"id", T::Uuid},
            {"chatId", T::Uuid},
            {"threadId", T::Uuid},
            {"role", T::String},
            {"content", T::String},
            {"createdAt", T::Integer64},
            {"model", T::String},
            {"reasoningContent", T::String},
            {"stopReason", T::String},
            {"toolCallsJSON", T::String},
            {"toolCallId", T::String},
            {"toolProviderId", T::Uuid},
            {"imageURLs", T::UrlList},
            {"quotesData", T::Binary},
            {"partsJSON", T::String},
            {"replyToId", T::Uuid},
            {"isStarred", T::Boolean},
        },
        &ManagedObject::create<StoredMessage>,
    };
    return entity;
}

std::optional<ToolMessage> StoredMessage::toolMessage() const
{
    return decodeJSONString<ToolMessage>(content());
}

void StoredMessage::setToolMessage(const std::optional<ToolMessage> &value)
{
    setContent(value ? encodeJSONString(*value) : std::optional<QString>(QStringLiteral("null")));
}

QList<ToolCall> StoredMessage::toolCalls() const
{
    const auto text = toolCallsJSON();
    if (!text)
        return {};
    try {
        const OrderedJson list = json::parseOrdered(text->toUtf8());
        if (!list.is_array())
            throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Expected an array of tool calls."));
        QList<ToolCall> calls;
        // One element that fails to decode discards the whole list, so a caller gets either all
        // the calls or none.
        for (const auto &element : list)
            calls.append(ToolCall::fromJson(element, KeyStyle::AsDeclared));
        return calls;
    } catch (const std::exception &e) {
        logJSONTextFailure("decoding", errorMessage(e));
        return {};
    }
}

void StoredMessage::setToolCalls(const QList<ToolCall> &value)
{
    try {
        OrderedJson list = OrderedJson::array();
        // An empty list is stored as [], which toolCalls() reads back just like an absent text.
        for (const ToolCall &call : value)
            list.push_back(call.toJson(KeyStyle::AsDeclared));
        setToolCallsJSON(QString::fromUtf8(json::dump(list)));
    } catch (const std::exception &e) {
        logJSONTextFailure("encoding", errorMessage(e));
        // A failure clears the attribute, so calls stored earlier cannot pass for the new ones.
        setToolCallsJSON(std::nullopt);
    }
}

std::optional<QList<MessageQuote>> StoredMessage::quotes() const
{
    const auto data = quotesData();
    if (!data)
        return std::nullopt;
    try {
        const OrderedJson list = json::parseOrdered(*data);
        // The literal null that setQuotes() stores for no value is not an array either, so it goes
        // through this throw and the catch below and comes back as absent. A stored [] gives an
        // empty list instead.
        if (!list.is_array())
            throw DecodingError(DecodingError::Kind::TypeMismatch, {}, QStringLiteral("Expected an array of citations."));
        QList<MessageQuote> quotes;
        for (const auto &element : list)
            quotes.append(MessageQuote::fromJson(element, KeyStyle::AsDeclared));
        return quotes;
    } catch (const std::exception &e) {
        VLOG_DEBUG(storeLogger(), QStringLiteral("Error decoding quotes: %1").arg(errorMessage(e)));
        return std::nullopt;
    }
}

void StoredMessage::setQuotes(const std::optional<QList<MessageQuote>> &value)
{
    try {
        // Stays JSON null unless there is a value, which keeps "no quotes given" apart from an
        // empty list.
        OrderedJson list = nullptr;
        if (value) {
            list = OrderedJson::array();
            for (const MessageQuote &quote : *value)
                list.push_back(quote.toJson(KeyStyle::AsDeclared));
        }
        setQuotesData(json::dump(list));
    } catch (const std::exception &e) {
        VLOG_DEBUG(storeLogger(), QStringLiteral("Error encoding quotes: %1").arg(errorMessage(e)));
        setQuotesData(std::nullopt);
    }
}

std::optional<ChatMessage> chatMessage(const StoredMessage &message)
{
    return chatMessage(message, FileHelper::imageFolders());
}

std::optional<ChatMessage> chatMessage(const StoredMessage &message, const QStringList &imageFolders)
{
    // An absent role becomes an empty text, which matches none of the branches and so gives
    // nothing.
    const QString role = message.role().value_or(QString());
    const QString content = message.content().value_or(QString());
    if (role == QLatin1String("user")) {
        QList<MessageContent> contents;
        // A message with images alone gets no empty text part in front of them.
        if (!content.isEmpty())
            contents.append(MessageContent::text(content));
        for (const QUrl &location : message.imageURLs()) {
            const auto path = FileHelper::acceptedImagePath(location, imageFolders);
            if (!path) {
                VLOG_WARNING(storeLogger(), QStringLiteral("An image outside the application's image folders is not read."));
                continue;
            }
            QFile file(*path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = file.readAll();
            // The type is worked out from the bytes read, not from the file's extension.
            contents.append(MessageContent::image(bytes, imageMimeType(bytes)));
        }
        return ChatMessage(ChatMessage::Role::user, std::move(contents));
    }
    if (role == QLatin1String("assistant")) {
        // No calls, whether absent, empty or unreadable, are passed as no value rather than as an
        // empty list.
        QList<ToolCall> calls = message.toolCalls();
        return ChatMessage(ChatMessage::Role::assistant, content, std::nullopt,
                           calls.isEmpty() ? std::nullopt : std::optional<QList<ToolCall>>(std::move(calls)));
    }
    if (role == QLatin1String("tool"))
        return ChatMessage(ChatMessage::Role::tool, content, std::nullopt, std::nullopt, message.toolCallId());
    // "system" and "separator" rows end here, so a caller has to expect gaps when it converts a
    // whole conversation.
    return std::nullopt;
}

} // namespace velmora
