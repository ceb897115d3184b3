#pragma once

// One ordered piece of a model's reply, and a reply as a list of them: the
// format of a message's partsJSON. A part is a JSON object with "type" (the
// kind's raw text) and each field that has a value under its own name; a list
// is a JSON array of parts in reply order.

#include "Foundation/JsonFwd.h"
#include "LLMClients/MessageQuote.h"
#include "LLMClients/ToolCall.h"

#include <QList>
#include <QString>

#include <optional>

namespace velmora {

enum class MessagePartType { thinking, content, toolCall, serverToolUse, serverToolResult, quote };

struct MessagePart {
    MessagePartType type = MessagePartType::content;
    std::optional<QString> content;
    std::optional<ToolCall> toolCall;
    std::optional<QString> thinkingSignature;
    std::optional<QList<MessageQuote>> quotes;
    std::optional<QString> serverToolUseId;
    std::optional<QString> serverToolName;

    friend bool operator==(const MessagePart &, const MessagePart &) = default;

    static MessagePart thinking(const QString &content, const std::optional<QString> &signature);
    // A part of visible reply text (the constructor named after the kind
    // "content", which is also the name of the field).
    static MessagePart contentPart(const QString &content);
    static MessagePart toolCallPart(const ToolCall &call);
    static MessagePart quote(const QList<MessageQuote> &quotes);
    static MessagePart serverToolUse(const QString &id, const QString &name, const QString &input);
    static MessagePart serverToolResult(const QString &id, const QString &content);

    // The part's identity among the parts of one reply, stable within a run:
    // the kind with a hash of the text, the call or tool-use id (a fresh UUID
    // each time when there is none), or the citation count and first number.
    QString id() const;

    static QString rawValue(MessagePartType type);

    OrderedJson toJson() const;
    // Throws DecodingError: "type" missing or not one of the six kinds, or a
    // member of the wrong type. Unknown members are ignored.
    static MessagePart fromJson(const OrderedJson &value);
    static QString encodeList(const QList<MessagePart> &parts);
    // Throws DecodingError.
    static QList<MessagePart> decodeList(const QString &text);
};

} // namespace velmora
