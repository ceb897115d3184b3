// Turning chat messages into the Claude Messages form: the system prompt
// travels outside the list, a tool result inside a "user" message, and every
// part becomes a typed block.

#include "LLMClients/ChatMessage.h"
#include "ClaudeSDK/ClaudeMessage.h"
#include "LLMClients/ModuleLogger.h"

#include "Foundation/Json.h"

namespace velmora {

namespace {

ClaudeImageSource base64Source(const QString &mediaType, const QByteArray &bytes)
{
    return {QStringLiteral("base64"), mediaType, QString::fromLatin1(bytes.toBase64())};
}

ClaudeToolUseContent toolUse(const ToolCall &call)
{
    QString arguments = call.function.arguments.value_or(QString()).trimmed();
    if (arguments.isEmpty())
        arguments = QStringLiteral("{}");
    JSONValue input;
    try {
        input = JSONValue::parse(arguments.toUtf8());
    } catch (const DecodingError &e) {
        // Dropping the call would leave its tool result without a tool use, which
        // the protocol rejects; an empty input keeps the pair together.
        input = JSONValue(JSONValue::Object{});
        const auto logger = llmClientsLogger();
        VLOG_WARNING(*logger, QStringLiteral("The arguments of tool call \"%1\" are not JSON (%2); it is sent with empty input.")
                                  .arg(call.id.value_or(QString()), e.message()));
    }
    return {QStringLiteral("tool_use"), call.id.value_or(QString()), call.function.name.value_or(QString()),
            std::move(input)};
}

} // namespace

std::optional<ClaudeMessage> ChatMessage::toClaudeMessage() const
{
    if (role == QLatin1String("system"))
        return std::nullopt;

    ClaudeMessage out;
    if (role == QLatin1String("tool")) {
        out.role = QStringLiteral("user");
        out.content.push_back(ClaudeToolResultContent{QStringLiteral("tool_result"), toolCallId.value_or(QString()),
                                                      MessageContent::joinedText(contents)});
    } else {
        out.role = role;
        for (const auto &part : contents) {
            if (const auto *text = part.as<MessageContent::Text>()) {
                if (!text->text.isEmpty())
                    out.content.push_back(ClaudeTextContent{QStringLiteral("text"), text->text});
            } else if (const auto *image = part.as<MessageContent::Image>()) {
                out.content.push_back(
                    ClaudeImageContent{QStringLiteral("image"), base64Source(imageMimeType(image->data), image->data)});
            } else if (const auto *file = part.as<MessageContent::File>()) {
                if (file->mimeType == QLatin1String("application/pdf"))
                    out.content.push_back(
                        ClaudeDocumentContent{QStringLiteral("document"), base64Source(file->mimeType, file->data)});
            }
        }
    }
    if (toolCalls)
        for (const auto &call : *toolCalls)
            out.content.push_back(toolUse(call));
    return out;
}

QList<ChatMessage> ChatMessage::mergingConsecutiveRoles(const QList<ChatMessage> &messages)
{
    QList<ChatMessage> out;
    for (const auto &message : messages) {
        const bool keep = MessageContent::hasContent(message.contents) || message.toolCallId.has_value()
            || (message.toolCalls && !message.toolCalls->isEmpty());
        if (!keep)
            continue;
        // Tool results answer one call each; merging two would give the second
        // result the first one's id and leave its own call unanswered.
        const bool mergeable = !out.isEmpty() && out.last().role == message.role
            && message.role != QLatin1String("tool");
        if (!mergeable) {
            out.push_back(message);
            continue;
        }
        ChatMessage &last = out.last();
        last.contents += message.contents;
        if (message.toolCalls && !message.toolCalls->isEmpty()) {
            QList<ToolCall> calls = last.toolCalls.value_or(QList<ToolCall>());
            calls += *message.toolCalls;
            last.toolCalls = std::move(calls);
        }
    }
    return out;
}

} // namespace velmora
