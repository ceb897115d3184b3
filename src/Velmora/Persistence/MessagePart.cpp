/*
 * Builds the parts of a reply and converts them to and from JSON text. The factory functions set
 * the kind and only the fields that kind uses, leaving the rest without a value. encodeList and
 * decodeList handle the array and pass each element to toJson or fromJson, which must agree on
 * member names and key style. Both directions rely on one table of kind names.
 */
#include "Velmora/Persistence/MessagePart.h"

#include "Velmora/Persistence/StoredValue.h"

#include "Foundation/Json.h"

#include <QHash>
#include <QUuid>

#include <array>

namespace velmora {

namespace {
// The order must match MessagePartType: rawValue and toJson index this table with the enum's
// number, and fromJson turns a found index back into the enum. "toolCall", for example, is at
// index 2 in both. The texts are part of the stored format, so renaming one makes parts already
// written with it fail to decode.
constexpr std::array<const char *, 6> typeNames{"thinking", "content", "toolCall", "serverToolUse", "serverToolResult", "quote"};

QString freshId()
{
    return newUuidText();
}

// A missing text gives "0". Equal texts give equal hashes, so two parts of the same kind with the
// same text share an id.
QString textHash(const std::optional<QString> &text)
{
    return text ? QString::number(qHash(*text)) : QStringLiteral("0");
}
} // namespace

QString MessagePart::rawValue(MessagePartType type)
{
    return QLatin1String(typeNames[size_t(type)]);
}

MessagePart MessagePart::thinking(const QString &content, const std::optional<QString> &signature)
{
    MessagePart part;
    part.type = MessagePartType::thinking;
    part.content = content;
    part.thinkingSignature = signature;
    return part;
}

MessagePart MessagePart::contentPart(const QString &content)
{
    MessagePart part;
    part.type = MessagePartType::content;
    part.content = content;
    return part;
}

MessagePart MessagePart::toolCallPart(const ToolCall &call)
{
    MessagePart part;
    part.type = MessagePartType::toolCall;
    part.toolCall = call;
    return part;
}

MessagePart MessagePart::quote(const QList<MessageQuote> &quotes)
{
    MessagePart part;
    part.type = MessagePartType::quote;
    part.quotes = quotes;
    return part;
}

MessagePart MessagePart::serverToolUse(const QString &id, const QString &name, const QString &input)
{
    MessagePart part;
    part.type = MessagePartType::serverToolUse;
    part.serverToolUseId = id;
    part.serverToolName = name;
    // The input has no field of its own and travels as content, as the result's text does in
    // serverToolResult().
    part.content = input;
    return part;
}

MessagePart MessagePart::serverToolResult(const QString &id, const QString &content)
{
    MessagePart part;
    part.type = MessagePartType::serverToolResult;
    // The same field as in serverToolUse(), so a result can be matched to its use by this id. The
    // tool's name is not repeated here.
    part.serverToolUseId = id;
    part.content = content;
    return part;
}

QString MessagePart::id() const
{
    // The kind comes first, so a use and its result with the same id "a1" stay apart as
    // "serverToolUse-a1" and "serverToolResult-a1".
    const QString kind = rawValue(type) + QLatin1Char('-');
    switch (type) {
    case MessagePartType::thinking:
    case MessagePartType::content:
        return kind + textHash(content);
    case MessagePartType::toolCall:
        return kind + (toolCall && toolCall->id ? *toolCall->id : freshId());
    case MessagePartType::serverToolUse:
    case MessagePartType::serverToolResult:
        return kind + serverToolUseId.value_or(freshId());
    case MessagePartType::quote: {
        // Three quotes whose first num is 5 give "quote-3-5"; a missing or empty list gives
        // "quote-0-0".
        const qsizetype count = quotes ? quotes->size() : 0;
        const qint64 first = quotes && !quotes->isEmpty() ? quotes->front().num : 0;
        return kind + QString::number(count) + QLatin1Char('-') + QString::number(first);
    }
    }
    return kind;
}

// Fields are written because they hold a value, whatever the kind, so a field set on an unusual
// kind is kept too.
OrderedJson MessagePart::toJson() const
{
    OrderedJson out = OrderedJson::object();
    out["type"] = typeNames[size_t(type)];
    json::put(out, "content", content);
    if (toolCall)
        out["toolCall"] = toolCall->toJson(KeyStyle::AsDeclared);
    json::put(out, "thinkingSignature", thinkingSignature);
    if (quotes) {
        OrderedJson list = OrderedJson::array();
        for (const MessageQuote &quote : *quotes)
            list.push_back(quote.toJson(KeyStyle::AsDeclared));
        out["quotes"] = std::move(list);
    }
    json::put(out, "serverToolUseId", serverToolUseId);
    json::put(out, "serverToolName", serverToolName);
    return out;
}

MessagePart MessagePart::fromJson(const OrderedJson &value)
{
    const auto type = json::required<std::string>(value, "type");
    auto it = std::find_if(typeNames.begin(), typeNames.end(), [&](const char *name) { return type == name; });
    if (it == typeNames.end())
        throw DecodingError(DecodingError::Kind::DataCorrupted, QStringLiteral("type"),
                            QStringLiteral("Cannot initialize MessagePartType from invalid String value %1")
                                .arg(QString::fromStdString(type)));
    MessagePart part;
    // The position in the table is the enum's number: "quote" is found at index 5 and becomes
    // MessagePartType::quote.
    part.type = MessagePartType(it - typeNames.begin());
    part.content = json::optional<QString>(value, "content");
    if (auto call = json::optional<OrderedJson>(value, "toolCall"))
        part.toolCall = ToolCall::fromJson(*call, KeyStyle::AsDeclared);
    part.thinkingSignature = json::optional<QString>(value, "thinkingSignature");
    // A missing member leaves quotes without a value, while an empty array gives a present, empty
    // list. toJson keeps the same difference, and operator== sees the two as unequal.
    if (auto list = json::optional<OrderedJson>(value, "quotes")) {
        if (!list->is_array())
            throw DecodingError(DecodingError::Kind::TypeMismatch, QStringLiteral("quotes"),
                                QStringLiteral("Expected to decode Array but found %1 instead.")
                                    .arg(QLatin1String(json::typeName(*list))));
        QList<MessageQuote> quotes;
        for (const auto &element : *list)
            quotes.append(MessageQuote::fromJson(element, KeyStyle::AsDeclared));
        part.quotes = std::move(quotes);
    }
    part.serverToolUseId = json::optional<QString>(value, "serverToolUseId");
    part.serverToolName = json::optional<QString>(value, "serverToolName");
    return part;
}

QString MessagePart::encodeList(const QList<MessagePart> &parts)
{
    OrderedJson list = OrderedJson::array();
    for (const MessagePart &part : parts)
        list.push_back(part.toJson());
    return QString::fromUtf8(json::dump(list));
}

QList<MessagePart> MessagePart::decodeList(const QString &text)
{
    const OrderedJson list = json::parseOrdered(text.toUtf8());
    if (!list.is_array())
        throw DecodingError(DecodingError::Kind::TypeMismatch, {},
                            QStringLiteral("Expected to decode Array but found %1 instead.")
                                .arg(QLatin1String(json::typeName(list))));
    QList<MessagePart> parts;
    // One element that cannot be decoded ends the whole call with its exception; no partial list
    // is returned.
    for (const auto &element : list)
        parts.append(fromJson(element));
    return parts;
}

} // namespace velmora
